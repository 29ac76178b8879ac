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

# make install: each module file is written beside its installed name, then renamed over it.
# A running php-fpm maps the installed file: a rename gives the name the new file at once and
# leaves the old one to the processes that map it, where a file written over in place changes
# the code under them (its workers crash, and so does every worker forked after). phpize's
# own rule (shtool install) removes the installed file before it renames the new one: a
# worker that loads the module as it starts finds none in between.
install-modules: INSTALL = rrd_install() { \
	for last; do :; done; \
	for file; do \
		[ "$$file" != "$$last" ] || break; \
		new="$$last/.$$(basename "$$file").new-$$$$"; \
		cp "$$file" "$$new" && chmod 755 "$$new" && mv -f "$$new" "$$last/$$(basename "$$file")" || { rm -f "$$new"; return 1; }; \
	done; \
}; rrd_install
