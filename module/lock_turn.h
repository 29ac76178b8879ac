// SPDX-License-Identifier: MIT
// A turn behind a lock of the process, for the librrd calls that must not run at once.
#pragma once

#include <pthread.h>

// Holds lock from construction when take is set, until release() or the end of its scope.
// The owner gives it back before a bail-out goes on too (bailout_guard): the jump skips the
// destructor, and every later call of the process would wait for the lock for ever.
class lock_turn {
  public:
    lock_turn(pthread_mutex_t &lock, bool take) : lock_(lock), taken_(take)
    {
        if (taken_) {
            pthread_mutex_lock(&lock_);
        }
    }
    ~lock_turn() { release(); }
    void release()
    {
        if (taken_) {
            taken_ = false;
            pthread_mutex_unlock(&lock_);
        }
    }
    lock_turn(const lock_turn &) = delete;
    lock_turn &operator=(const lock_turn &) = delete;

  private:
    pthread_mutex_t &lock_;
    bool taken_;
};
