// SPDX-License-Identifier: MIT
// librrd's own lifetime within the process.
#pragma once

// Keeps librrd, and so what it loads, mapped until the process ends, however the engine
// unloads the module: librrd's graphing starts a font-loading thread (pango's fontconfig
// initialisation) that may still be running when the engine unloads its modules at
// shutdown, and unmapping the code under it crashes the process.
void librrd_keep_loaded();

// Keeps the shared object that holds symbol (code or data of it) mapped until the process
// ends: a reference that is never given back.
void library_keep_loaded(const void *symbol);
