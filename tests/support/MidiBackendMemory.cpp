// The in-memory MIDI backend for tests: virus::midiBackend() on a process-wide bus that a test
// drives through MemoryMidiBus (see MemoryMidiBus.h for the model). Behaves like RtMidi 5 on
// ALSA where the plug-ins can tell: the same exceptions (real RtMidiError objects, so the
// plug-ins' catch clauses are exercised), the same stderr warnings, one input thread per open
// input port that closePort joins, whole messages, ignoreTypes filtering, delta time stamps.
#include "tests/support/MemoryMidiBus.h"
#include "virus/MidiPort.h"

#include <RtMidi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace support_test {
namespace {

using Clock = std::chrono::steady_clock;
using Message = std::vector<unsigned char>;

// How long closePort waits for a busy callback before it says so on stderr (it keeps waiting,
// like RtMidi: the note only makes a deadlock visible in a test log).
constexpr auto kSlowJoinNotice = std::chrono::seconds(5);

// Prints and returns. Its callers then return without changing any state, so a refused call leaves
// the port object as it was.
void rtMidiWarning(const std::string& text)
{
    std::fprintf(stderr, "\n%s\n\n", text.c_str());
}

// The callers hold the bus mutex when they get here; their lock_guard releases it while the
// exception unwinds.
[[noreturn]] void rtMidiThrow(const std::string& text, RtMidiError::Type type)
{
    // RtMidi prints every error on stderr before it throws.
    std::fprintf(stderr, "\n%s\n\n", text.c_str());
    throw RtMidiError(text, type);
}

// One port on the bus. Its sent record lives inside it, so removing the port discards the record
// too.
struct Port {
    std::string name;
    bool input = false;
    // Id of the input port that also gets what is sent here; -1 means none, and real ids start at
    // 1.
    int loopbackTo = -1;
    bool keepSent = true;
    // Counts messages even while keepSent is false, so it can be larger than sent.size().
    size_t sentCount = 0;
    std::vector<Message> sent;
};

struct QueuedMessage {
    Message bytes;
    // Taken when the message is injected, not when it is delivered, so a slow callback does not
    // stretch the time stamps of the messages queued behind it.
    Clock::time_point time;
};

class Bus;

// Registers itself with the bus as a raw pointer for its whole life. The thread member is examined
// outside the bus mutex, so openPort, closePort and destruction of one object must not overlap on
// different threads.
class MemoryInput : public virus::MidiInputPort {
public:
    MemoryInput(Bus& bus, const std::string& clientName, unsigned int queueSizeLimit);
    ~MemoryInput() override;

    unsigned int getPortCount() override;
    std::string getPortName(unsigned int index) override;
    void openPort(unsigned int index, const std::string& portName) override;
    void closePort() override;
    bool isPortOpen() const override;
    void ignoreTypes(bool midiSysex, bool midiTime, bool midiSense) override;
    void setCallback(virus::MidiInputCallback callback, void* userData) override;
    void cancelCallback() override;

    // All of the following under the bus mutex.
    int id;
    std::string clientName;
    unsigned int queueSizeLimit;
    // The port object's own view: it stays true when the bus port is removed, and only closePort
    // clears it.
    bool open = false;
    int port = -1;
    std::string portName;
    bool ignoreSysex = true, ignoreTime = true, ignoreSense = true;
    virus::MidiInputCallback callback = nullptr;
    void* userData = nullptr;
    std::deque<QueuedMessage> queue;
    // Set by closePort to end the delivery loop and cleared by the next openPort.
    bool stopRequested = false;
    // True from openPort until the delivery loop's last step. joinThread waits on it because a
    // wait on a flag can time out, while std::thread::join cannot.
    bool threadRunning = false;
    // False until the first delivery after an open, which therefore gets time stamp 0.
    bool haveLastTime = false;
    Clock::time_point lastTime;
    // Waited on by this input's single delivery thread, so notify_one is enough.
    std::condition_variable wake;

private:
    void deliveryLoop();
    void joinThread();
    bool ignored(const Message& message) const;

    Bus& bus;
    std::thread thread;
};

// Has no thread of its own: a send is recorded on the caller's thread before sendMessage returns.
class MemoryOutput : public virus::MidiOutputPort {
public:
    MemoryOutput(Bus& bus, const std::string& clientName);
    ~MemoryOutput() override;

    unsigned int getPortCount() override;
    std::string getPortName(unsigned int index) override;
    void openPort(unsigned int index, const std::string& portName) override;
    void closePort() override;
    bool isPortOpen() const override;
    void sendMessage(const std::vector<unsigned char>* message) override;

    int id;
    std::string clientName;
    bool open = false;
    int port = -1;
    std::string portName;

private:
    Bus& bus;
};

// Joins the test's interface and the plug-ins' interface over one state and one mutex. The mutex
// is not recursive, so methods that already hold it must use the helpers that take no lock, such
// as injectLocked and recordSent.
class Bus : public MemoryMidiBus, public virus::MidiBackend {
public:
    // --- MidiBackend
    std::unique_ptr<virus::MidiInputPort> createInput(const std::string& clientName,
                                                      unsigned int queueSizeLimit) override
    {
        {
            // The inner block frees the mutex before the port object is built, because the
            // MemoryInput constructor locks it again and would deadlock. A planned failure throws
            // before that, so no client is registered.
            std::lock_guard<std::mutex> lock(mutex);
            if (consumeFailure(Operation::CreateInput))
                rtMidiThrow("MidiInAlsa::initialize: error creating ALSA sequencer client object.",
                            RtMidiError::DRIVER_ERROR);
        }
        return std::make_unique<MemoryInput>(*this, clientName, queueSizeLimit);
    }

    std::unique_ptr<virus::MidiOutputPort> createOutput(const std::string& clientName) override
    {
        {
            // Scoped for the same reason as in createInput: the MemoryOutput constructor takes
            // this mutex itself.
            std::lock_guard<std::mutex> lock(mutex);
            if (consumeFailure(Operation::CreateOutput))
                rtMidiThrow("MidiOutAlsa::initialize: error creating ALSA sequencer client object.",
                            RtMidiError::DRIVER_ERROR);
        }
        return std::make_unique<MemoryOutput>(*this, clientName);
    }

    // --- MemoryMidiBus
    int addInputPort(const std::string& name) override { return addPort(name, true); }
    int addOutputPort(const std::string& name) override { return addPort(name, false); }

    void removePort(int port) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Clients open on the port keep its id, which then matches nothing. Messages already
        // queued in an input are still delivered. An unknown id changes nothing.
        ports.erase(port);
        changed.notify_all();
    }

    void connectLoopback(int outputPort, int inputPort) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // An output port has one loop-back target, so a second call replaces the first. The input
        // id is not checked here but at each send, where an id that names no input port reaches
        // nobody.
        auto it = ports.find(outputPort);
        if (it != ports.end())
            it->second.loopbackTo = inputPort;
    }

    void reset() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The pending count is deliberately not touched: messages already queued in open inputs
        // are still handed over and lower it one by one, so zeroing it here would make the
        // unsigned count wrap.
        ports.clear();
        failures.clear();
        hook = nullptr;
        changed.notify_all();
    }

    int inject(int inputPort, const std::vector<unsigned char>& message) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return injectLocked(inputPort, message);
    }

    bool waitUntilDelivered(int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A message counts as pending until its callback has returned, so calling this from inside
        // a callback can only time out. Gives false when the time runs out with messages left on
        // any input.
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return pending == 0; });
    }

    std::vector<std::vector<unsigned char>> sentMessages(int outputPort) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = ports.find(outputPort);
        // Returns a copy, so later sends do not alter what the test holds. An unknown port gives
        // an empty list.
        return it == ports.end() ? std::vector<Message>{} : it->second.sent;
    }

    void clearSentMessages(int outputPort) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = ports.find(outputPort);
        if (it != ports.end()) {
            it->second.sent.clear();
            // Restarts the count that waitForSentMessages compares with: after three sends and a
            // clear, waiting for 1 needs a new message.
            it->second.sentCount = 0;
        }
    }

    size_t sentCount(int outputPort) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = ports.find(outputPort);
        return it == ports.end() ? 0 : it->second.sentCount;
    }

    void setKeepSentMessages(int outputPort, bool keep) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = ports.find(outputPort);
        if (it != ports.end())
            it->second.keepSent = keep;
    }

    bool waitForSentMessages(int outputPort, size_t count, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The port is looked up again at each check because the mutex is free during the wait and
        // removePort may erase the entry. An unknown port never satisfies the wait, not even for a
        // count of 0. Comparing sentCount keeps this working when messages are not kept.
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            auto it = ports.find(outputPort);
            return it != ports.end() && it->second.sentCount >= count;
        });
    }

    void setFailure(Operation operation, int count) override
    {
        // Replaces whatever was left of an earlier setting for the same operation instead of
        // adding to it.
        std::lock_guard<std::mutex> lock(mutex);
        if (count == 0)
            failures.erase(operation);
        else
            failures[operation] = count;
    }

    std::vector<ClientInfo> clients() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<ClientInfo> result;
        for (MemoryInput* in : inputs) {
            ClientInfo info;
            info.clientId = in->id;
            info.input = true;
            info.clientName = in->clientName;
            info.queueSizeLimit = in->queueSizeLimit;
            info.open = in->open;
            info.port = in->open ? in->port : -1;
            // closePort leaves the old name in the object, so it is hidden here for a closed port.
            info.portName = in->open ? in->portName : std::string();
            info.ignoreSysex = in->ignoreSysex;
            info.ignoreTime = in->ignoreTime;
            info.ignoreSense = in->ignoreSense;
            info.hasCallback = in->callback != nullptr;
            result.push_back(info);
        }
        for (MemoryOutput* out : outputs) {
            ClientInfo info;
            info.clientId = out->id;
            info.clientName = out->clientName;
            info.open = out->open;
            info.port = out->open ? out->port : -1;
            info.portName = out->open ? out->portName : std::string();
            result.push_back(info);
        }
        // Inputs and outputs draw their ids from one counter, so sorting by id restores the
        // creation order across both lists: inputs 1 and 3 with output 2 come out as 1, 2, 3.
        std::sort(result.begin(), result.end(),
                  [](const ClientInfo& a, const ClientInfo& b) { return a.clientId < b.clientId; });
        return result;
    }

    void setDeliveryHook(std::function<void()> newHook) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        hook = std::move(newHook);
    }

    // --- shared with the port objects; everything below under `mutex`
    bool consumeFailure(Operation operation)
    {
        // Answers whether this operation must fail, and uses up one planned failure. With a count
        // of 2 the first call leaves 1, the second reaches 0 and erases the entry, and the third
        // gives false. A negative count is not decremented, so it lasts until it is cleared.
        auto it = failures.find(operation);
        if (it == failures.end())
            return false;
        if (it->second > 0 && --it->second == 0)
            failures.erase(it);
        return true;
    }

    // The ports an input (or output) client lists, in the order they were added.
    std::vector<int> listedPorts(bool input) const
    {
        // A client's port index is a position in this list, not an id. With input 1, output 2 and
        // input 3, inputs see {1, 3}, so index 1 means port 3. Removing port 1 moves port 3 to
        // index 0.
        std::vector<int> ids;
        for (const auto& [id, port] : ports)
            if (port.input == input)
                ids.push_back(id);
        return ids;
    }

    int injectLocked(int inputPort, const Message& message)
    {
        // The caller must hold the mutex. An id that is gone or belongs to an output port reaches
        // nobody.
        auto it = ports.find(inputPort);
        if (it == ports.end() || !it->second.input)
            return 0;
        // Read once, so all clients on the port get the same injection time.
        const Clock::time_point now = Clock::now();
        int reached = 0;
        for (MemoryInput* in : inputs) {
            if (!in->open || in->port != inputPort)
                continue;
            // Each open client gets its own copy and its own pending count. It counts as reached
            // even if its filter or a missing callback drops the message later.
            in->queue.push_back({message, now});
            ++pending;
            ++reached;
            in->wake.notify_one();
        }
        return reached;
    }

    void recordSent(int outputPort, const Message& message)
    {
        // An output client can stay open on a port that was removed; what it sends then vanishes
        // without an error.
        auto it = ports.find(outputPort);
        if (it == ports.end() || it->second.input)
            return;
        ++it->second.sentCount;
        if (it->second.keepSent)
            it->second.sent.push_back(message);
        const int loopback = it->second.loopbackTo;
        // Notified with the mutex still held, so a woken waiter sees the bus only after the
        // loop-back below has been queued too. The loop-back merely fills input queues and runs no
        // callback here.
        changed.notify_all();
        if (loopback >= 0)
            injectLocked(loopback, message);
    }

    std::mutex mutex;
    std::condition_variable changed;  // pending, sent records, thread exits
    std::map<int, Port> ports;        // ordered by id, i.e. by the order of adding
    std::map<Operation, int> failures;
    std::function<void()> hook;
    // Not owned. Port objects add themselves in their constructors and remove themselves in their
    // destructors.
    std::vector<MemoryInput*> inputs;
    std::vector<MemoryOutput*> outputs;
    // Must balance: raised once per client in injectLocked, and lowered when a message is dropped,
    // when its callback returns, or for the whole remaining queue in closePort.
    size_t pending = 0;  // messages queued and not yet handed over (or dropped)
    int nextPortId = 1;
    int nextClientId = 1;

private:
    int addPort(const std::string& name, bool input)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int id = nextPortId++;
        Port& port = ports[id];
        port.name = name;
        port.input = input;
        return id;
    }
};

// Both interfaces are served from this one object, so a port the test adds is the port the plug-in
// lists. The first call creates it, and the language makes that initialisation thread-safe.
Bus& theBus()
{
    // Never destroyed: port objects of plug-ins that outlive static destruction may still use it.
    static Bus* bus = new Bus;
    return *bus;
}

// ---------------------------------------------------------------- input

MemoryInput::MemoryInput(Bus& bus_, const std::string& clientName_, unsigned int queueSizeLimit_)
    : clientName(clientName_), queueSizeLimit(queueSizeLimit_), bus(bus_)
{
    // Makes the client visible to clients(). The delivery thread starts only in openPort.
    std::lock_guard<std::mutex> lock(bus.mutex);
    id = bus.nextClientId++;
    bus.inputs.push_back(this);
}

MemoryInput::~MemoryInput()
{
    // Comes before the lock below, because closePort takes the mutex itself and waits for a
    // delivery thread that needs it as well.
    closePort();
    if (thread.joinable()) {
        // Only left joinable when the port was closed from its own callback; destroying it there
        // too cannot join itself.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    std::lock_guard<std::mutex> lock(bus.mutex);
    bus.inputs.erase(std::find(bus.inputs.begin(), bus.inputs.end(), this));
}

unsigned int MemoryInput::getPortCount()
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    return static_cast<unsigned int>(bus.listedPorts(true).size());
}

std::string MemoryInput::getPortName(unsigned int index)
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    const std::vector<int> ids = bus.listedPorts(true);
    // A bad index only warns and gives an empty name, whereas openPort throws for it.
    if (index >= ids.size()) {
        rtMidiWarning("MidiInAlsa::getPortName: error looking for port name!");
        return {};
    }
    return bus.ports[ids[index]].name;
}

void MemoryInput::openPort(unsigned int index, const std::string& portName_)
{
    // A thread left over from a close inside the callback ends as soon as that callback returned.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
        // The join must happen without the mutex, since the ending thread needs it to leave its
        // loop. If the port is still open, its thread is live and a join would block, so that case
        // falls through to the warning below.
        bool stillOpen;
        {
            std::lock_guard<std::mutex> lock(bus.mutex);
            stillOpen = open;
        }
        if (!stillOpen)
            thread.join();
    }
    std::lock_guard<std::mutex> lock(bus.mutex);
    if (open) {
        rtMidiWarning("MidiInAlsa::openPort: a valid connection already exists!");
        return;
    }
    // The list is checked before the index, so with no ports any index gives NO_DEVICES_FOUND.
    const std::vector<int> ids = bus.listedPorts(true);
    if (ids.empty())
        rtMidiThrow("MidiInAlsa::openPort: no MIDI input sources found!", RtMidiError::NO_DEVICES_FOUND);
    if (index >= ids.size())
        rtMidiThrow("MidiInAlsa::openPort: the 'portNumber' argument (" + std::to_string(index) + ") is invalid.",
                    RtMidiError::INVALID_PARAMETER);
    // Tested after the index, so an open with a bad index does not use up a planned failure.
    if (bus.consumeFailure(MemoryMidiBus::Operation::OpenInput))
        rtMidiThrow("MidiInAlsa::openPort: ALSA error making port connection.", RtMidiError::DRIVER_ERROR);
    // Reached when a callback closes the port and reopens it: the thread is then the current one
    // and cannot be joined. Assigning over a joinable std::thread would terminate the process, so
    // this throws while the port is still closed.
    if (thread.joinable())
        rtMidiThrow("MidiInAlsa::openPort: error starting MIDI input thread!", RtMidiError::THREAD_ERROR);
    open = true;
    port = ids[index];
    portName = portName_;
    // A previous closePort left this true; without the reset the new loop would end at once.
    stopRequested = false;
    haveLastTime = false;
    threadRunning = true;
    // Started with the mutex held, so the loop cannot look at the state until openPort has
    // returned.
    thread = std::thread([this] { deliveryLoop(); });
}

void MemoryInput::closePort()
{
    {
        std::lock_guard<std::mutex> lock(bus.mutex);
        // Closing a closed port does nothing, which lets the destructor call this unconditionally.
        if (!open)
            return;
        open = false;
        port = -1;
        // The message now in a callback has already left the queue, so only the waiting ones are
        // subtracted below; the delivery loop accounts for that one itself.
        stopRequested = true;
        // Messages not yet handed over are lost, as events still in ALSA's queue are.
        bus.pending -= queue.size();
        queue.clear();
        wake.notify_one();
        // Dropping the queue may have brought pending to 0, which waitUntilDelivered has to
        // notice.
        bus.changed.notify_all();
    }
    // Called after the mutex is released: the delivery thread must take it again when its callback
    // returns.
    joinThread();
}

void MemoryInput::joinThread()
{
    if (!thread.joinable())
        return;
    // Closing from inside the callback: RtMidi's pthread_join on itself fails and returns; so do
    // we, and the thread ends when the callback returns.
    if (thread.get_id() == std::this_thread::get_id())
        return;
    {
        std::unique_lock<std::mutex> lock(bus.mutex);
        // The wait frees the mutex, so a callback that uses the bus can finish. After the notice
        // the second wait has no limit, because returning early would break the promise that no
        // callback runs once closePort is back.
        if (!bus.changed.wait_for(lock, kSlowJoinNotice, [this] { return !threadRunning; })) {
            std::fprintf(
                stderr,
                "memory MIDI: closePort on '%s' has waited %lld s for its input callback to return "
                "(is the callback waiting for a lock the closing thread holds?)\n",
                clientName.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSlowJoinNotice).count()));
            bus.changed.wait(lock, [this] { return !threadRunning; });
        }
    }
    // The loop has already ended here, so this waits only for the thread itself to exit.
    thread.join();
}

bool MemoryInput::isPortOpen() const
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    return open;
}

void MemoryInput::ignoreTypes(bool midiSysex, bool midiTime, bool midiSense)
{
    // True means drop. Messages already queued are affected as well, because the filter is read at
    // hand-over.
    std::lock_guard<std::mutex> lock(bus.mutex);
    ignoreSysex = midiSysex;
    ignoreTime = midiTime;
    ignoreSense = midiSense;
}

void MemoryInput::setCallback(virus::MidiInputCallback newCallback, void* newUserData)
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    // A callback is not replaced: cancelCallback has to come first. Messages that come up for
    // delivery before one is set are dropped, not saved.
    if (callback) {
        rtMidiWarning("MidiInApi::setCallback: a callback function is already set!");
        return;
    }
    if (!newCallback) {
        rtMidiWarning("RtMidiIn::setCallback: callback function value is invalid!");
        return;
    }
    callback = newCallback;
    userData = newUserData;
}

void MemoryInput::cancelCallback()
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    if (!callback) {
        rtMidiWarning("RtMidiIn::cancelCallback: no callback function was set!");
        return;
    }
    // A call the delivery loop has already begun may still run after this returns, with the old
    // userData. Only closePort, called from another thread, waits for it.
    callback = nullptr;
    userData = nullptr;
}

bool MemoryInput::ignored(const Message& message) const
{
    // An empty message can be injected; it is dropped here before element 0 is read.
    if (message.empty())
        return true;
    // The first byte decides for the whole message: with ignoreTime set, one starting with 0xF8 is
    // dropped, while one starting with 0x90 always passes.
    switch (message[0]) {
    case 0xF0: return ignoreSysex;
    case 0xF1:
    case 0xF8:
    case 0xF9: return ignoreTime;
    case 0xFE: return ignoreSense;
    default: return false;
    }
}

void MemoryInput::deliveryLoop()
{
    // The mutex is held throughout the loop except while it waits and while the hook and the
    // callback run.
    std::unique_lock<std::mutex> lock(bus.mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopRequested || !queue.empty(); });
        // Stop wins over queued messages, so nothing more is delivered once closePort has set it.
        if (stopRequested)
            break;
        // Taken out of the queue before the mutex is released, so a closePort during the callback
        // does not count this message a second time.
        QueuedMessage item = std::move(queue.front());
        queue.pop_front();
        // The filter applies when a message is handed over, as RtMidi's ALSA thread applies it.
        if (ignored(item.bytes) || !callback) {
            // A dropped message counts as dealt with, or waitUntilDelivered would never finish.
            --bus.pending;
            bus.changed.notify_all();
            continue;
        }
        // Seconds since the last delivered message; dropped ones do not move lastTime. For
        // injections at 0.0, 0.1 (filtered) and 0.3 s, the third gets 0.3, not 0.2.
        const double timeStamp = haveLastTime ? std::chrono::duration<double>(item.time - lastTime).count() : 0.0;
        haveLastTime = true;
        lastTime = item.time;
        // Handler, data and hook are copied under the mutex, so a cancelCallback or
        // setDeliveryHook during the call cannot change them halfway.
        const virus::MidiInputCallback handler = callback;
        void* const handlerData = userData;
        const std::function<void()> beforeCallback = bus.hook;
        // Released so that the hook and the callback can use the bus themselves, for example to
        // send or to close this port.
        lock.unlock();
        if (beforeCallback)
            beforeCallback();
        // The bytes belong to this pass of the loop, so the pointer is valid only during the call.
        handler(timeStamp, &item.bytes, handlerData);
        lock.lock();
        // Lowered only now, so waitUntilDelivered also covers the callback's own work.
        --bus.pending;
        bus.changed.notify_all();
    }
    // Last use of the shared state, still under the mutex; joinThread waits for exactly this.
    threadRunning = false;
    bus.changed.notify_all();
}

// ---------------------------------------------------------------- output

MemoryOutput::MemoryOutput(Bus& bus_, const std::string& clientName_) : clientName(clientName_), bus(bus_)
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    id = bus.nextClientId++;
    bus.outputs.push_back(this);
}

MemoryOutput::~MemoryOutput()
{
    // No close is needed first: an open output is just a port id, with no thread or queue behind
    // it.
    std::lock_guard<std::mutex> lock(bus.mutex);
    bus.outputs.erase(std::find(bus.outputs.begin(), bus.outputs.end(), this));
}

unsigned int MemoryOutput::getPortCount()
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    return static_cast<unsigned int>(bus.listedPorts(false).size());
}

std::string MemoryOutput::getPortName(unsigned int index)
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    const std::vector<int> ids = bus.listedPorts(false);
    if (index >= ids.size()) {
        rtMidiWarning("MidiOutAlsa::getPortName: error looking for port name!");
        return {};
    }
    return bus.ports[ids[index]].name;
}

void MemoryOutput::openPort(unsigned int index, const std::string& portName_)
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    // Opening an open port warns and keeps the existing connection, even when another index is
    // given.
    if (open) {
        rtMidiWarning("MidiOutAlsa::openPort: a valid connection already exists!");
        return;
    }
    const std::vector<int> ids = bus.listedPorts(false);
    if (ids.empty())
        rtMidiThrow("MidiOutAlsa::openPort: no MIDI output sources found!", RtMidiError::NO_DEVICES_FOUND);
    if (index >= ids.size())
        rtMidiThrow("MidiOutAlsa::openPort: the 'portNumber' argument (" + std::to_string(index) + ") is invalid.",
                    RtMidiError::INVALID_PARAMETER);
    // As for inputs, a planned failure is used up only by an open that would otherwise succeed.
    if (bus.consumeFailure(MemoryMidiBus::Operation::OpenOutput))
        rtMidiThrow("MidiOutAlsa::openPort: ALSA error making port connection.", RtMidiError::DRIVER_ERROR);
    open = true;
    port = ids[index];
    portName = portName_;
}

void MemoryOutput::closePort()
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    // Unlike the input's version this has nothing to wait for, and closing twice is harmless.
    open = false;
    port = -1;
}

bool MemoryOutput::isPortOpen() const
{
    std::lock_guard<std::mutex> lock(bus.mutex);
    return open;
}

void MemoryOutput::sendMessage(const std::vector<unsigned char>* message)
{
    // RtMidi 5 reads element 0 first: an empty message throws std::out_of_range.
    (void)message->at(0);
    // Taken after the check for an empty message, so such a message throws without using up a
    // planned Send failure. The message pointer must not be null.
    std::lock_guard<std::mutex> lock(bus.mutex);
    // Comes before the open check, so a send on a closed port can also throw and use up a failure.
    // Without one, a send on a closed port does nothing.
    if (bus.consumeFailure(MemoryMidiBus::Operation::Send))
        rtMidiThrow("MidiOutAlsa::sendMessage: error sending MIDI message to port.", RtMidiError::DRIVER_ERROR);
    if (open)
        bus.recordSent(port, *message);
}

}  // namespace

MemoryMidiBus& memoryMidiBus()
{
    return theBus();
}

// C linkage: exported under this name whatever namespace holds it.
extern "C" __attribute__((visibility("default"))) MemoryMidiBus* kivoTestMidiBus()
{
    // Converted to the MemoryMidiBus base, the type a test expects behind the symbol it looks up.
    return &theBus();
}

}  // namespace support_test

// The port layer's backend declared in virus/MidiPort.h, here on the in-memory bus.
virus::MidiBackend& virus::midiBackend()
{
    // The same object seen through its MidiBackend base, so the plug-in code runs against the
    // ports the test has set up.
    return support_test::theBus();
}
