// SPDX-License-Identifier: MIT
// The reading of a call's vector (librrd/call_reading.h), held for the length of the call.
#pragma once

#include <cstddef>

#include "module/engine.h"
#include "librrd/call_reading.h"

// The reading of one call (librrd/call_reading.h) in memory of the request: a small
// vector's on the stack, a larger one's in one block the engine releases at the request's
// end also when a bail-out skips the destructor. It holds no container and nothing
// malloc'd, so the checks may call the engine (open_basedir's warning runs the script's
// error handler) while it lives.
class call_record {
  public:
    call_record(const char *command, int argc, char **argv)
    {
        const call_reading_space space = call_reading_measure(argc, argv);
        void *memory = inline_;
        if (space.bytes() > sizeof inline_) {
            memory = block_ = emalloc(space.bytes());
        }
        call_reading_read(command, librrd_release_loaded(), argc, argv, space, memory, &reading);
    }
    ~call_record()
    {
        if (block_ != nullptr) {
            efree(block_);
        }
    }
    call_record(const call_record &) = delete;
    call_record &operator=(const call_record &) = delete;

    call_reading reading;

  private:
    void *block_ = nullptr;
    alignas(std::max_align_t) unsigned char inline_[2048];
};
