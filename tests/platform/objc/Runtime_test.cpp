/*
 * Tests the Runtime's class registry and class-method dispatch. registerClass takes an optional
 * superclass and initial class methods, and lookUpClass finds classes by exact name.
 * respondsToClassMethod and callClassMethod walk up the superclasses, failures come back as
 * RuntimeError values, and an NSException raised in a method propagates to the caller.
 * runLoadHooks runs each class's own load method once, even when several threads call it. Most
 * tests use a local Runtime so their registrations stay local; the last one reads the shared
 * runtime.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/objc/NSException.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/oslog/LogSink.hpp"

using namespace objc;

TEST(ObjcRuntime, ClassesAreFoundByNameAndAnswerTheirAndInheritedClassMethods) {
    Runtime runtime;
    // Base gets one class method at registration, and it builds its answer from self, the class
    // the message was actually sent to.
    ASSERT_TRUE(runtime.registerClass("Base", Runtime::rootClassName,
                                      {{"describe", [](const Class& self, const Arguments&) -> std::any {
                                            return "I am " + self.name();
                                        }}}));
    // A dotted name is registered and looked up exactly as written.
    auto derived = runtime.registerClass("Module.Derived", "Base");
    ASSERT_TRUE(derived);
    ASSERT_TRUE((*derived)->addClassMethod("add", [](const Class&, const Arguments& a) -> std::any {
        return std::any_cast<int>(a.at(0)) + std::any_cast<int>(a.at(1));
    }));
    // Adding under a selector the class already owns is refused and keeps the first
    // implementation, as the call answering 5 below shows.
    EXPECT_FALSE(
        (*derived)->addClassMethod("add", [](const Class&, const Arguments&) { return std::any(); }));

    Class* found = runtime.lookUpClass("Module.Derived");
    ASSERT_EQ(found, *derived);
    EXPECT_EQ(found->superclass(), runtime.lookUpClass("Base"));
    EXPECT_TRUE(found->isSubclassOf(*runtime.lookUpClass(Runtime::rootClassName)));
    EXPECT_EQ(runtime.lookUpClass("module.derived"), nullptr);  // names are exact

    EXPECT_TRUE(runtime.respondsToClassMethod("Module.Derived", "describe"));  // inherited
    EXPECT_FALSE(runtime.respondsToClassMethod("Base", "add"));                // not from a subclass
    EXPECT_FALSE(runtime.respondsToClassMethod("Missing", "describe"));

    // An inherited method sees the class the message was sent to.
    EXPECT_EQ(std::any_cast<std::string>(*runtime.callClassMethod("Module.Derived", "describe")),
              "I am Module.Derived");
    // Arguments are a list of std::any. Here they hold ints, so add's any_casts succeed: 2 + 3
    // answers 5.
    EXPECT_EQ(std::any_cast<int>(*runtime.callClassMethod("Module.Derived", "add", {2, 3})), 5);
}

TEST(ObjcRuntime, RegistrationAndMessageErrors) {
    Runtime runtime;
    ASSERT_TRUE(runtime.registerClass("A"));
    const struct {
        std::expected<Class*, RuntimeError> result;
        RuntimeError::Kind kind;
    } registrations[] = {
        {runtime.registerClass("A"), RuntimeError::Kind::classAlreadyRegistered},
        {runtime.registerClass(Runtime::rootClassName, ""), RuntimeError::Kind::classAlreadyRegistered},
        {runtime.registerClass(""), RuntimeError::Kind::invalidName},
        {runtime.registerClass("B", "NoSuchSuperclass"), RuntimeError::Kind::unknownSuperclass},
    };
    for (const auto& r : registrations) {
        ASSERT_FALSE(r.result);
        EXPECT_EQ(r.result.error().kind, r.kind) << r.result.error().message;
    }
    EXPECT_EQ(runtime.lookUpClass("B"), nullptr);

    const auto unknownClass = runtime.callClassMethod("Nope", "run");
    ASSERT_FALSE(unknownClass);
    EXPECT_EQ(unknownClass.error().kind, RuntimeError::Kind::unknownClass);
    const auto unknownSelector = runtime.callClassMethod("A", "run");
    ASSERT_FALSE(unknownSelector);
    EXPECT_EQ(unknownSelector.error().kind, RuntimeError::Kind::unrecognizedSelector);
    // Class messages are written with a leading plus, and the text says "sent to class".
    EXPECT_EQ(unknownSelector.error().message, "+[A run]: unrecognized selector sent to class");
}

TEST(ObjcRuntime, AnExceptionRaisedByAMethodReachesTheSender) {
    Runtime runtime;
    ASSERT_TRUE(runtime.registerClass("Raiser", Runtime::rootClassName,
                                      {{"fail", [](const Class&, const Arguments&) -> std::any {
                                            // raise throws, so the lambda never reaches a return.
                                            NSException::raise(NSInternalInconsistencyException, "broken");
                                        }}}));
    // callClassMethod lets the NSException through instead of turning it into a RuntimeError
    // value.
    try {
        (void)runtime.callClassMethod("Raiser", "fail");
        FAIL() << "no exception";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), "NSInternalInconsistencyException");
        EXPECT_EQ(exception.reason(), "broken");
        EXPECT_TRUE(exception.userInfo().empty());
        // what() joins the name and the reason with ": ".
        EXPECT_STREQ(exception.what(), "NSInternalInconsistencyException: broken");
    }
}

TEST(ObjcRuntime, LoadHooksRunOnceInRegistrationOrderAndFailuresAreLogged) {
    // A capturing sink installed for the test's scope lets the logged hook failure be read back.
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    Runtime runtime;
    std::vector<std::string> order;
    auto hook = [&order](const Class& self, const Arguments&) -> std::any {
        order.push_back(self.name());
        return {};
    };
    ASSERT_TRUE(runtime.registerClass("First", Runtime::rootClassName, {{Runtime::loadSelector, hook}}));
    ASSERT_TRUE(runtime.registerClass("Inheritor", "First"));  // inherits load: not called for it
    ASSERT_TRUE(
        runtime.registerClass("Failing", Runtime::rootClassName,
                              {{Runtime::loadSelector, [](const Class&, const Arguments&) -> std::any {
                                    NSException::raise(NSInternalInconsistencyException, "no such class");
                                }}}));
    ASSERT_TRUE(runtime.registerClass("Second", Runtime::rootClassName, {{Runtime::loadSelector, hook}}));

    // Three classes own a load method: First, Failing and Second. Failing's throw still counts as
    // run, and Inheritor is not counted.
    EXPECT_EQ(runtime.runLoadHooks(), 3u);
    // Hooks that already ran are not run again, so a second call runs none.
    EXPECT_EQ(runtime.runLoadHooks(), 0u);
    EXPECT_EQ(order, (std::vector<std::string>{"First", "Second"}));
    // The exception is caught and logged under the "objc" category rather than reaching the
    // caller, and the loop goes on to Second.
    EXPECT_EQ(
        sink->messages("objc"),
        std::vector<std::string>{"+[Failing load] raised NSInternalInconsistencyException: no such class"});

    // A class registered later (a library loaded later) has its hook run by the next call.
    ASSERT_TRUE(runtime.registerClass("Late", Runtime::rootClassName, {{Runtime::loadSelector, hook}}));
    EXPECT_EQ(runtime.runLoadHooks(), 1u);
    EXPECT_EQ(order.back(), "Late");
}

TEST(ObjcRuntime, LoadHooksRunOnceWhenSeveralThreadsStartThem) {
    Runtime runtime;
    constexpr int classes = 200;
    // The hooks hold copies of a shared_ptr to atomics, so every copy points at the same counters
    // and concurrent increments are exact.
    auto counts = std::make_shared<std::vector<std::atomic<int>>>(classes);
    for (int i = 0; i < classes; ++i) {
        auto load = [counts, i](const Class&, const Arguments&) -> std::any {
            ++(*counts)[static_cast<std::size_t>(i)];
            return {};
        };
        ASSERT_TRUE(runtime.registerClass("C" + std::to_string(i), Runtime::rootClassName,
                                          {{Runtime::loadSelector, load}}));
    }
    std::atomic<std::size_t> total{0};
    std::vector<std::thread> threads;
    // Four threads race over the same 200 hooks. The reported runs must sum to 200, and each count
    // must be 1, so no hook ran twice.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&] { total += runtime.runLoadHooks(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(total.load(), static_cast<std::size_t>(classes));
    for (const auto& count : *counts) EXPECT_EQ(count.load(), 1);
}

TEST(ObjcRuntime, SharedRuntimeHoldsTheRootClass) {
    Class* root = Runtime::shared().lookUpClass(Runtime::rootClassName);
    ASSERT_NE(root, nullptr);
    // The root class has no superclass, which is where superclass walks end.
    EXPECT_EQ(root->superclass(), nullptr);
}
