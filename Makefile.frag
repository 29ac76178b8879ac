# SPDX-License-Identifier: MIT
# make test: the recording stand-in for librrd that some tests preload is built first.
RRD_STANDIN = $(srcdir)/tests/standin/librrd-standin.so

$(RRD_STANDIN): $(srcdir)/tests/standin/standin.cpp $(srcdir)/tests/standin/Makefile
	$(MAKE) -C $(srcdir)/tests/standin CXX="$(CXX)"

test: $(RRD_STANDIN)

clean: rrd-standin-clean

rrd-standin-clean:
	rm -f $(RRD_STANDIN)

.PHONY: rrd-standin-clean
