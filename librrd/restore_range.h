// SPDX-License-Identifier: MIT
// restore's range check (-r, --range-check), applied by the module to the file librrd
// restored without it: librrd keeps the option on for every later restore in the process
// once one call gave it, so the module never hands it over and checks each file itself.
#pragma once

// Makes no engine call and keeps nothing once it returns.

// In the database open on fd (read and written with pread and pwrite; a file that
// rrd_file_validate found sound), every value of every archive row that lies below its
// data source's minimum or above its maximum becomes unknown (NaN); a bound that is NaN
// bounds nothing. The bounds are the two numbers of the data source's definition that
// librrd's check reads (for a COMPUTE source, bytes of its formula), the rows all the
// rows of the file: what librrd's check does to the rows it reads from the dump, which are
// the file's rows. False with errno set when the file cannot be read or written whole (a
// file shorter than its header says: EIO).
bool rrd_restore_range_check(int fd);
