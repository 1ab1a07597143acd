/*
 * Checks how the library subsystem relays framework callbacks to registered listeners, and how
 * listeners enter and leave the list. The fixture creates the subsystem and installs it in the
 * global pointer, since registration is refused without it. Listeners append their name and the
 * callback to one shared log, so comparing that log proves both who was called and in which order.
 * Listeners are locals of each test and the list holds raw pointers to them.
 */
#include "velumo/runtime/SubsystemLibraries.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FreshRuntime.h"
#include "support/LogCapture.h"

using namespace velumo;

namespace {

// Shared by the listeners of a test and emptied in SetUp(); tests with several phases also clear
// it in between, so each comparison covers one phase.
std::vector<std::string> calls;

class NamedListener : public LibraryListener {
public:
    explicit NamedListener(std::string name) : name_(std::move(name)) {}
    void setup_pre() override { calls.push_back(name_ + ".setup_pre"); }
    void setup_post() override { calls.push_back(name_ + ".setup_post"); }
    void update() override { calls.push_back(name_ + ".update"); }
    void draw_pre() override { calls.push_back(name_ + ".draw_pre"); }
    void draw_post() override { calls.push_back(name_ + ".draw_post"); }
    // The event type becomes part of the entry: the key-down event of the relay test is logged by
    // listener 1 as "1.event9".
    void event(const FrameworkEvent& e) override { calls.push_back(name_ + ".event" + std::to_string(e.type)); }
    void event_in_update_loop(FrameworkEvent& e) override {
        calls.push_back(name_ + ".queued" + std::to_string(e.type));
    }
    void shutdown() override { calls.push_back(name_ + ".shutdown"); }

private:
    std::string name_;
};

// A secondary window that closes itself while a frame is relayed.
class SelfRemovingListener : public NamedListener {
public:
    using NamedListener::NamedListener;
    // Logs first and unregisters second, so the entry exists even though the list changes while
    // the relay is still walking it.
    void draw_post() override {
        NamedListener::draw_post();
        unregister_library_listener(this);
    }
};

// A secondary window's listener: its shutdown only takes windows down.
class WindowListener : public NamedListener {
public:
    using NamedListener::NamedListener;
    // The one difference from NamedListener, and what lets the subsystem sort this listener into
    // the windows part of a shutdown.
    bool tears_down_windows() const override { return true; }
};

class ClientLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        velumo_test::reset_runtime_state();
        calls.clear();
        // Comes after the reset, so that the reset cannot undo the installation on the next line.
        libraries.reset(create_subsystem_libraries());
        subsystem_libraries = libraries.get();
    }
    void TearDown() override { velumo_test::reset_runtime_state(); }
    // Owns the subsystem, while the global pointer only borrows it. TearDown() runs before the
    // fixture's members are destroyed, so the reset happens while the object still exists.
    std::unique_ptr<SubsystemLibraries> libraries;
};

} // namespace

TEST_F(ClientLibraries, RelaysEverySlotInListOrder) {
    NamedListener first("1"), second("2");
    register_library_listener(&first);
    register_library_listener(&second);
    // A null registration is dropped: the list size checked below is 2, and no relay trips over an
    // empty entry.
    register_library_listener(nullptr);
    FrameworkEvent event;
    event.type = EVENT_KEY_DOWN;
    libraries->setup_pre();
    libraries->update_loop();
    libraries->event(event);
    libraries->event_in_update_loop(event);
    libraries->shutdown();
    EXPECT_EQ(calls, (std::vector<std::string>{"1.setup_pre", "2.setup_pre", "1.update", "2.update", "1.event9",
                                               "2.event9", "1.queued9", "2.queued9", "1.shutdown", "2.shutdown"}));
    EXPECT_EQ(library_listeners.size(), 2u); // shut down, still listed
    EXPECT_STREQ(libraries->name(), "Client Libraries");
    EXPECT_TRUE(libraries->get_flags().events);
    EXPECT_FALSE(libraries->get_flags().video);
}

// The run's end runs the two parts apart (a module keeps its work before
// the bounded teardown); the whole shutdown runs the modules first.
TEST_F(ClientLibraries, ShutsTheModulesDownBeforeTheWindowsAndEachPartAlone) {
    WindowListener window("w");
    NamedListener  first("1"), second("2");
    // Registered first on purpose: a shutdown in plain list order would put "w" ahead of the
    // modules.
    register_library_listener(&window);
    register_library_listener(&first);
    register_library_listener(&second);
    libraries->shutdown();
    EXPECT_EQ(calls, (std::vector<std::string>{"1.shutdown", "2.shutdown", "w.shutdown"}));
    calls.clear();
    // The earlier full shutdown leaves the listeners listed and callable, so each part can be run
    // again alone.
    libraries->shutdown_modules();
    EXPECT_EQ(calls, (std::vector<std::string>{"1.shutdown", "2.shutdown"}));
    calls.clear();
    libraries->shutdown_windows();
    EXPECT_EQ(calls, (std::vector<std::string>{"w.shutdown"}));
}

TEST_F(ClientLibraries, ATwiceRegisteredListenerIsCalledTwiceAndUnregisteredOnceAtATime) {
    NamedListener twice("t"), other("o");
    register_library_listener(&twice);
    register_library_listener(&other);
    register_library_listener(&twice);
    libraries->draw_pre();
    EXPECT_EQ(calls, (std::vector<std::string>{"t.draw_pre", "o.draw_pre", "t.draw_pre"}));

    unregister_library_listener(&twice);
    // The list was t, o, t. Removing the first match leaves o, t, so the later registration
    // survives in its place.
    EXPECT_EQ(library_listeners, (std::vector<LibraryListener*>{&other, &twice}));
    NamedListener stranger("s");
    // Unregistering a listener that was never added must leave the list as it is.
    unregister_library_listener(&stranger);
    EXPECT_EQ(library_listeners.size(), 2u);
}

TEST_F(ClientLibraries, AListenerMayUnregisterItselfDuringARelay) {
    NamedListener        before("b"), after("a");
    SelfRemovingListener closing("c");
    register_library_listener(&before);
    register_library_listener(&closing);
    register_library_listener(&after);
    libraries->draw_post();
    // "a" must still be called in the round in which "c" leaves. Walking the live list by index
    // would miss it: removing entry 1 moves "a" from 2 to 1, and the walk would go on at 2.
    EXPECT_EQ(calls, (std::vector<std::string>{"b.draw_post", "c.draw_post", "a.draw_post"}));
    EXPECT_EQ(library_listeners, (std::vector<LibraryListener*>{&before, &after}));
    calls.clear();
    libraries->draw_post();
    EXPECT_EQ(calls, (std::vector<std::string>{"b.draw_post", "a.draw_post"}));
}

TEST_F(ClientLibraries, WithoutTheSubsystemRegistrationWarnsAndChangesNothing) {
    // Undoes the installation made by SetUp(); the object itself stays alive in the fixture.
    subsystem_libraries = nullptr;
    velumo_test::LogCapture log;
    NamedListener           listener("x");
    register_library_listener(&listener);
    unregister_library_listener(&listener);
    EXPECT_TRUE(library_listeners.empty());
    // One warning comes from registering and one from unregistering.
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_TRUE(log.contains("no library subsystem available (yet). make sure to NOT call this function in 'settings()'"));
}
