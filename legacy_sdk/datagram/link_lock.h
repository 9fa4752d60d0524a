// The lock of one camera link. A link carries one request and its reply at a
// time: whoever sends a request holds this lock until its reply is in, so
// register, text and tap-balance flash exchanges of one camera never cross.
#pragma once

#include <mutex>

namespace oru {

// Its own lock until the link's owner hands it the one all exchangers of the
// link share. Thread contract: share() before the first exchange; get() from any thread.
class Link_lock {
public:
    Link_lock() = default;
    Link_lock(const Link_lock&) = delete;
    Link_lock& operator=(const Link_lock&) = delete;

    void share(std::mutex& lock) { m_Lock = &lock; }
    std::mutex& get() const { return *m_Lock; }

private:
    std::mutex m_Own;
    std::mutex* m_Lock = &m_Own;
};

}  // namespace oru
