// Locks named by a text: holders of one name exclude each other, holders of
// different names never wait for each other. Thread-safe.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace platform {

class Key_locks {
public:
    // Holds the lock of one name from construction to destruction.
    class Hold {
    public:
        Hold(Key_locks& locks, std::string key);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Key_locks& locks_;
        std::string key_;
    };

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> held_;
};

}  // namespace platform
