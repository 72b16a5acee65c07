// One send into a chat window that holds a long transcript, counting the accessibility reads
// it costs: the scan must stay within its depth limits however much chat there is.

#include "platform/paths.h"
#include "zoom_sim_fixture.h"

#include <atomic>
#include <benchmark/benchmark.h>

using namespace larkspan;

namespace {

// Passes every call to the simulated desktop's backend and counts the attribute reads.
class CountingBackend : public ax::Backend {
public:
    // The inner backend is shared, so it lives for as long as this wrapper does, whoever else lets
    // go of it.
    explicit CountingBackend(std::shared_ptr<ax::Backend> inner)
        : inner_(std::move(inner))
    {
    }
    long reads() const { return reads_.load(); }

    bool isProcessTrusted() override { return inner_->isProcessTrusted(); }
    ax::Element systemWide() override { return wrap(inner_->systemWide()); }
    ax::Element application(ax::ProcessId pid) override { return wrap(inner_->application(pid)); }
    ax::Error setMessagingTimeout(quint64 element, double seconds) override
    {
        return inner_->setMessagingTimeout(element, seconds);
    }
    // Counts a read before passing it on, so one that comes back with an error counts as well.
    // Elements inside the answer are rebuilt through this backend; otherwise reads made from them
    // would go straight to the inner backend and be missed.
    ax::Reading copyAttributeValue(quint64 element, const QString& attribute) override
    {
        ++reads_;
        auto reading = inner_->copyAttributeValue(element, attribute);
        reading.value = rewrap(reading.value);
        return reading;
    }
    ax::Error setAttributeValue(quint64 element, const QString& attribute, const ax::Value& value) override
    {
        return inner_->setAttributeValue(element, attribute, value);
    }
    ax::Error performAction(quint64 element, const QString& action) override
    {
        return inner_->performAction(element, action);
    }

private:
    // An empty element stays empty rather than being made into one that has an id.
    ax::Element wrap(const ax::Element& e) { return e ? makeElement(e.id()) : ax::Element(); }
    // Goes into arrays at any nesting, since a list of children arrives as an array of elements:
    // three elements in give three rebuilt elements out, in the same order. Values of other kinds
    // pass through as they are.
    ax::Value rewrap(const ax::Value& v)
    {
        if (auto e = v.element())
            return ax::Value(wrap(*e));
        if (v.kind() == ax::Value::Kind::array) {
            std::vector<ax::Value> items;
            for (const auto& item : v.array())
                items.push_back(rewrap(item));
            return ax::Value(std::move(items));
        }
        return v;
    }

    std::shared_ptr<ax::Backend> inner_;
    std::atomic<long> reads_ { 0 };
};

// Swaps in the counting backend and leaves the rest, the clock included, to the simulated desktop,
// so that the engine behaves as it would on the simulation itself.
class CountingDesktop : public platform::Desktop {
public:
    explicit CountingDesktop(std::shared_ptr<sim::SimDesktop> inner)
        : inner_(std::move(inner))
        , backend_(std::make_shared<CountingBackend>(inner_->accessibility()))
    {
    }
    long reads() const { return backend_->reads(); }
    QString kind() const override { return inner_->kind(); }
    std::shared_ptr<ax::Backend> accessibility() override { return backend_; }
    platform::Workspace& workspace() override { return inner_->workspace(); }
    platform::WindowList& windowList() override { return inner_->windowList(); }
    platform::EventPoster& events() override { return inner_->events(); }
    platform::Pasteboard& pasteboard() override { return inner_->pasteboard(); }
    Clock& clock() override { return inner_->clock(); }

private:
    // Must stay declared before backend_, whose initializer reads it: members are initialized in
    // the order of declaration.
    std::shared_ptr<sim::SimDesktop> inner_;
    std::shared_ptr<CountingBackend> backend_;
};

// Argument: the depth of the transcript's messages; 0 puts them where Zoom does, below the
// chat box; a small depth puts them inside the quick scan's reach.
void BM_ZoomSendWithLongTranscript(benchmark::State& state)
{
    sim::ZoomMeetingOptions options;
    options.chatOpen = true;
    options.messageDepth = int(state.range(0));
    for (int i = 0; i < 1000; ++i) // a header and a body each: 2,000 transcript elements
        options.messages.append({ QStringLiteral("Person %1").arg(i), QStringLiteral("Everyone"),
            QStringLiteral("Message number %1 in a long workshop chat").arg(i) });

    long reads = 0;
    long sends = 0;
    for (auto _ : state) {
        // Building a meeting with thousands of elements stays out of the measured time. Each
        // iteration gets a new one, so that every send starts from the same transcript and
        // composer.
        state.PauseTiming();
        auto sim = std::make_unique<testing::ZoomSim>(
            paths::resources() + QStringLiteral("/selectors.json"), options);
        if (!sim->ok()) {
            // A range-for over the state does not end by itself after an error, hence the return.
            state.SkipWithError(sim->error().toStdString().c_str());
            return;
        }
        // The engine is built over this desktop by hand, because the fixture's own engine() would
        // use the plain one and nothing would be counted.
        auto desktop = std::make_shared<CountingDesktop>(sim->desktopHandle());
        state.ResumeTiming();

        const auto result = ZoomEngine(sim->pack(), desktop)
                                .send(QStringLiteral("Welcome!"), QStringLiteral("Everyone"), false);

        state.PauseTiming();
        if (!result.ok) {
            state.SkipWithError(result.message.toStdString().c_str());
            return;
        }
        reads += desktop->reads();
        ++sends;
        // Runs the fixture's destructor, which uninstalls the process's desktop, while the clock
        // is stopped.
        sim.reset();
        state.ResumeTiming();
    }
    // The mean over the iterations, with 0 when nothing was sent: 3,001 reads over 2 sends would
    // give 1500.5.
    state.counters["axReadsPerSend"] = sends ? double(reads) / double(sends) : 0;
}
BENCHMARK(BM_ZoomSendWithLongTranscript)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
