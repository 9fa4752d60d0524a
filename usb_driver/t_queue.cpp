/*
 * Implements the t_queue handle as two interchangeable kinds behind one virtual interface: a
 * polled ring of 64-bit slots guarded by a spin flag, and a wrapper over
 * platform::Completion_queue. t_queue_create picks the kind and places the object in a page block;
 * the ring's slots are stored right after the object. The free functions only null-check and
 * dispatch. Destruction closes the queue first, so ring waiters see closed_ on their next poll and
 * leave, and the ring destructor spins until its waiter count reaches zero.
 */
#include "usb_driver/t_queue.h"

#include "platform/completion_queue.h"
#include "platform/event.h"
#include "usb_driver/page_block.h"
#include "usb_driver/usb_print.h"

#include <atomic>
#include <chrono>
#include <thread>

// The three operations every kind answers; callers never look at the kind.
struct t_queue {
    virtual ~t_queue() = default;
    virtual bool put(std::uint64_t value) = 0;
    virtual std::uint64_t get() = 0;
    virtual std::uint64_t get_wait(std::uint32_t milliseconds) = 0;
    virtual void close() = 0;
    virtual int waiters() const = 0;
};

namespace {

// Slots follow the record in its page block; a spin flag guards the counts.
class Ring final : public t_queue {
public:
    // A capacity of 0 is allowed; every put is then refused.
    explicit Ring(std::uint32_t capacity) : capacity_(capacity) {}

    // t_queue_destroy closes the ring before deleting it, so each waiter leaves within one 25 ms
    // poll step.
    ~Ring() override
    {
        while (waiters_.load() != 0)
            std::this_thread::yield();
    }

    bool put(std::uint64_t value) override
    {
        Hold hold(spin_);
        // The counts only grow, and their difference is the number of values held. With capacity
        // 4, put_count_ 5 and get_count_ 1, the ring is full and the put is refused.
        if (closed_ || put_count_ - get_count_ >= capacity_)
            return false;
        slots()[put_count_ % capacity_] = value;
        ++put_count_;
        return true;
    }

    std::uint64_t get() override
    {
        Hold hold(spin_);
        return take();
    }

    // Time is counted in whole sleep steps, not by a clock. With 60 ms it checks at about 0, 25
    // and 50 ms and gives up after the third sleep, near 75 ms. Even a wait of 0 sleeps one step
    // before answering 0.
    std::uint64_t get_wait(std::uint32_t milliseconds) override
    {
        constexpr std::uint32_t step = 25;
        ++waiters_;
        std::uint64_t waited = 0;
        std::uint64_t value = 0;
        for (;;) {
            {
                Hold hold(spin_);
                if (closed_)
                    break;
                if (put_count_ != get_count_) {
                    value = take();
                    if (value != 0)
                        break;
                    // A stored 0 reads as nothing, so it is skipped and the next slot is tried
                    // without sleeping.
                    continue;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(step));
            waited += step;
            if (milliseconds != platform::infinite_wait && waited >= milliseconds)
                break;
        }
        --waiters_;
        return value;
    }

    void close() override
    {
        Hold hold(spin_);
        closed_ = true;
    }

    int waiters() const override { return waiters_.load(); }

private:
    class Hold {
    public:
        // compare_exchange_weak writes the current value into free when it fails, so free is reset
        // to 0 before each retry.
        explicit Hold(std::atomic<std::uint32_t>& flag) : flag_(flag)
        {
            std::uint32_t free = 0;
            while (!flag_.compare_exchange_weak(free, 1, std::memory_order_acquire))
                free = 0;
        }
        ~Hold() { flag_.store(0, std::memory_order_release); }

    private:
        std::atomic<std::uint32_t>& flag_;
    };

    // The slots live in the bytes after the object; t_queue_create sizes them as capacity times
    // eight.
    std::uint64_t* slots() { return reinterpret_cast<std::uint64_t*>(this + 1); }

    // Under the spin flag.
    std::uint64_t take()
    {
        // A closed ring answers 0 even if values remain in it.
        if (closed_ || put_count_ == get_count_)
            return 0;
        std::uint64_t value = slots()[get_count_ % capacity_];
        ++get_count_;
        return value;
    }

    std::uint32_t capacity_;
    std::uint32_t get_count_ = 0;
    std::uint32_t put_count_ = 0;
    bool closed_ = false;
    std::atomic<std::uint32_t> spin_{0};
    std::atomic<int> waiters_{0};
};

class Port final : public t_queue {
public:
    bool valid() const { return port_.valid(); }

    bool put(std::uint64_t value) override { return port_.post(value); }

    // Never blocks: it is a zero-time get on the completion queue.
    std::uint64_t get() override { return get_wait(0); }

    std::uint64_t get_wait(std::uint32_t milliseconds) override
    {
        std::uint64_t value = 0;
        // Anything other than a delivered key, such as a time-out or a closed queue, answers 0.
        return port_.get(value, milliseconds) == platform::Completion_queue::Got::key ? value : 0;
    }

    void close() override { port_.close(); }

    int waiters() const override { return port_.waiters(); }

private:
    platform::Completion_queue port_;
};

}  // namespace

t_queue* t_queue_create(std::uint32_t capacity, std::uint32_t kind)
{
    // Every kind other than T_QUEUE_PORT, including 0, makes a ring.
    if (kind != T_QUEUE_PORT)
        return usb::page_new_with<Ring>(std::uint64_t{capacity} * sizeof(std::uint64_t), capacity);
    Port* port = usb::page_new_with<Port>(0);
    // The port object exists even if its queue failed to open, so validity is checked here and the
    // record released.
    if (port && !port->valid()) {
        usb::print("**ERROR***: t_queue_create() - CreateIoCompletionPort() failed\n");
        usb::page_delete(port);
        return nullptr;
    }
    return port;
}

int t_enqueue(t_queue* queue, std::uint64_t value) { return queue && queue->put(value) ? 1 : 0; }

std::uint64_t t_dequeue(t_queue* queue) { return queue ? queue->get() : 0; }

std::uint64_t t_dequeue_wait(t_queue* queue, std::uint32_t milliseconds)
{
    return queue ? queue->get_wait(milliseconds) : 0;
}

void t_queue_close(t_queue* queue)
{
    if (queue)
        queue->close();
}

int t_queue_waiters(t_queue* queue) { return queue ? queue->waiters() : 0; }

int t_queue_destroy(t_queue* queue)
{
    if (!queue)
        return 0;
    queue->close();
    usb::page_delete(queue);
    return 1;
}
