/*
 * Tests instance-method dispatch in a three-level Base, Derived and Leaf hierarchy.
 * Implementations built by `named` record on the receiver which one ran, and `send` resolves a
 * selector starting at the receiver's class and walking up to its superclasses. answerOf folds
 * each send's expected result into one string, so every case compares a single value. The tests
 * cover overriding, inheriting, exchanging implementations, lookups that start at a given class,
 * removal, unrecognized selectors, and classNamed registering once. Each test builds its own
 * Hierarchy with a fresh Runtime, except the last, which uses Runtime::shared().
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "platform/objc/Object.hpp"
#include "platform/objc/Runtime.hpp"

using namespace objc;

namespace {

// An instance that records which implementation last ran on it.
struct Thing : Object {
    // The class passed here is what objcClass() reports, and it is where a plain send starts its
    // lookup.
    explicit Thing(const Class& cls) : Object(cls) {}
    // Stays empty until an implementation made by named runs on this receiver; each such run
    // overwrites it with that implementation's name.
    std::string lastRun;
};

// An implementation that names itself: it records `name` on the receiver and answers it, followed by
// its first argument when there is one.
Implementation named(std::string name) {
    // The lambda captures name by value, so the returned implementation keeps its own copy after
    // named returns.
    return [name](Object& self, const Arguments& arguments) -> std::any {
        // The cast is unchecked, so a receiver passed to these implementations must really be a
        // Thing.
        static_cast<Thing&>(self).lastRun = name;
        std::string answer = name;
        // For example, named("base") sent with {"hi"} answers "base:hi", and with no arguments it
        // answers "base". The first argument must hold a std::string, or any_cast throws
        // std::bad_any_cast.
        if (!arguments.empty()) answer += ":" + std::any_cast<std::string>(arguments[0]);
        return answer;
    };
}

// A failed send becomes "error: " followed by the runtime's message, and a successful one becomes
// its string. Expectations therefore compare one string either way, and a success that holds no
// string throws bad_any_cast.
std::string answerOf(const std::expected<std::any, RuntimeError>& sent) {
    if (!sent) return "error: " + sent.error().message;
    return std::any_cast<std::string>(*sent);
}

// Members initialize in declaration order, so runtime exists before any registration and each
// superclass is registered before its subclass. The double dereference assumes every registration
// succeeds.
struct Hierarchy {
    Runtime runtime;
    Class& base = **runtime.registerClass("Base");
    Class& derived = **runtime.registerClass("Derived", "Base");
    Class& leaf = **runtime.registerClass("Leaf", "Derived");
};

}  // namespace

TEST(ObjcInstanceMethods, LookupWalksTheSuperclassChainAndSubclassesOverride) {
    Hierarchy h;
    ASSERT_TRUE(h.base.addInstanceMethod("greet", named("base")));
    ASSERT_TRUE(h.base.addInstanceMethod("only", named("base-only")));
    ASSERT_TRUE(h.derived.addInstanceMethod("greet", named("derived")));  // overrides an inherited one
    EXPECT_FALSE(h.derived.addInstanceMethod("greet", named("again")));   // its own: unchanged
    // An empty selector and an empty Implementation are both refused, and the refused add leaves
    // no method behind.
    EXPECT_FALSE(h.derived.addInstanceMethod("", named("empty")));
    EXPECT_FALSE(h.derived.addInstanceMethod("nothing", Implementation()));
    EXPECT_EQ(h.derived.instanceMethod("nothing"), nullptr);

    Method* baseGreet = h.base.instanceMethod("greet");
    Method* derivedGreet = h.derived.instanceMethod("greet");
    ASSERT_NE(baseGreet, nullptr);
    ASSERT_NE(derivedGreet, nullptr);
    // Derived's override is a separate Method object, not the one Base holds.
    EXPECT_NE(baseGreet, derivedGreet);
    EXPECT_EQ(derivedGreet->selector(), "greet");
    EXPECT_EQ(h.leaf.instanceMethod("greet"), derivedGreet);  // the nearest one
    // Leaf and Derived have no "only" of their own, so the lookup climbs two levels and returns
    // Base's very Method object.
    EXPECT_EQ(h.leaf.instanceMethod("only"), h.base.instanceMethod("only"));
    EXPECT_EQ(h.base.instanceMethod("unknown"), nullptr);

    Thing base(h.base), leaf(h.leaf);
    const struct {
        Thing* receiver;
        const char* selector;
        std::string answer;
    } sends[] = {
        {&base, "greet", "base:hi"},
        {&leaf, "greet", "derived:hi"},
        {&leaf, "only", "base-only:hi"},
    };
    // Each send passes "hi", so the answer shows both which implementation ran and that the
    // argument reached it.
    for (const auto& s : sends) {
        EXPECT_EQ(answerOf(send(*s.receiver, s.selector, {std::string("hi")})), s.answer) << s.selector;
    }
    EXPECT_EQ(leaf.lastRun, "base-only");  // the receiver reaches the implementation
    EXPECT_TRUE(leaf.respondsToSelector("only"));
    EXPECT_TRUE(leaf.isKindOfClass(h.base));
    // Kind checks only go up the chain: Base is not a kind of Derived.
    EXPECT_FALSE(base.isKindOfClass(h.derived));
}

TEST(ObjcInstanceMethods, AnExchangeRebindsBothSelectorsForEveryInstance) {
    Hierarchy h;
    ASSERT_TRUE(h.base.addInstanceMethod("original", named("original")));
    ASSERT_TRUE(h.derived.addInstanceMethod("swizzled", named("swizzled")));
    Method* original = h.base.instanceMethod("original");
    Method* swizzled = h.derived.instanceMethod("swizzled");
    Thing base(h.base), derived(h.derived), leaf(h.leaf);

    // The swap moves the implementations between the two Method objects. Because Leaf finds these
    // same objects by lookup, instances created before the swap see it too.
    exchangeImplementations(*original, *swizzled);
    EXPECT_EQ(original->selector(), "original");  // selectors stay, implementations move
    EXPECT_EQ(answerOf(send(base, "original")), "swizzled");
    EXPECT_EQ(answerOf(send(derived, "original")), "swizzled");
    EXPECT_EQ(answerOf(send(leaf, "original")), "swizzled");
    // Leaf inherits "swizzled" from Derived, and that selector now runs what used to be
    // "original".
    EXPECT_EQ(answerOf(send(leaf, "swizzled")), "original");

    exchangeImplementations(*original, *original);  // with itself: nothing changes
    EXPECT_EQ(answerOf(send(base, "original")), "swizzled");

    exchangeImplementations(*swizzled, *original);  // and back
    EXPECT_EQ(answerOf(send(base, "original")), "original");
    EXPECT_EQ(answerOf(send(leaf, "swizzled")), "swizzled");
}

TEST(ObjcInstanceMethods, SendFromStartsTheLookupAtTheGivenClass) {
    Hierarchy h;
    ASSERT_TRUE(h.base.addInstanceMethod("greet", named("base")));
    ASSERT_TRUE(h.leaf.addInstanceMethod("greet", named("leaf")));
    Thing leaf(h.leaf);

    // A plain send starts at Leaf, whose own greet answers.
    EXPECT_EQ(answerOf(send(leaf, "greet", {std::string("x")})), "leaf:x");
    // A message to super from the leaf's method: Derived has none of its own, so Base answers.
    EXPECT_EQ(answerOf(sendFrom(h.derived, leaf, "greet", {std::string("y")})), "base:y");
    // The receiver is still leaf, so Base's implementation records on it even though the lookup
    // began at Derived.
    EXPECT_EQ(leaf.lastRun, "base");
    // Starting at the root class skips all three registered classes. The root has no greet, so the
    // result is an error value.
    const auto fromRoot = sendFrom(*h.runtime.lookUpClass(Runtime::rootClassName), leaf, "greet");
    ASSERT_FALSE(fromRoot);
    EXPECT_EQ(fromRoot.error().kind, RuntimeError::Kind::unrecognizedSelector);
}

TEST(ObjcInstanceMethods, RemovingAMethodUncoversTheInheritedOneAndKeepsItsPointerUsable) {
    Hierarchy h;
    ASSERT_TRUE(h.base.addInstanceMethod("greet", named("base")));
    ASSERT_TRUE(h.derived.addInstanceMethod("greet", named("derived")));
    Method* removed = h.derived.instanceMethod("greet");
    Thing derived(h.derived);

    EXPECT_FALSE(h.leaf.removeInstanceMethod("greet"));  // only a class's own methods
    EXPECT_TRUE(h.derived.removeInstanceMethod("greet"));
    // A second removal finds none of Derived's own methods left and returns false.
    EXPECT_FALSE(h.derived.removeInstanceMethod("greet"));
    EXPECT_EQ(h.derived.instanceMethod("greet"), h.base.instanceMethod("greet"));
    EXPECT_EQ(answerOf(send(derived, "greet")), "base");
    // The removed Method still holds Derived's implementation, and calling it directly bypasses
    // lookup altogether.
    EXPECT_EQ(std::any_cast<std::string>((*removed->implementation())(derived, {})), "derived");

    EXPECT_TRUE(h.derived.addInstanceMethod("greet", named("re-added")));  // the selector is free again
    EXPECT_EQ(answerOf(send(derived, "greet")), "re-added");

    ASSERT_TRUE(h.derived.removeInstanceMethod("greet"));
    ASSERT_TRUE(h.base.removeInstanceMethod("greet"));
    EXPECT_FALSE(derived.respondsToSelector("greet"));
    // With both greet methods gone, the message names the receiver's class, Derived, and marks an
    // instance message with a leading minus.
    EXPECT_EQ(answerOf(send(derived, "greet")),
              "error: -[Derived greet]: unrecognized selector sent to instance");
}

TEST(ObjcInstanceMethods, AnUnrecognizedSelectorIsAnErrorValueNamingClassAndSelector) {
    Hierarchy h;
    Thing leaf(h.leaf);
    const auto sent = send(leaf, "missing:");
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().kind, RuntimeError::Kind::unrecognizedSelector);
    EXPECT_EQ(sent.error().message, "-[Leaf missing:]: unrecognized selector sent to instance");
    // A failed lookup runs no implementation, so nothing is recorded on the receiver.
    EXPECT_TRUE(leaf.lastRun.empty());
    EXPECT_EQ(&leaf.objcClass(), &h.leaf);
}

// Runtime::shared() is one runtime for the whole process, so a class registered here stays
// registered for later tests.
TEST(ObjcInstanceMethods, ClassNamedRegistersOnceInTheSharedRuntime) {
    const Class& root = *Runtime::shared().lookUpClass(Runtime::rootClassName);
    Class& first = classNamed("InstanceMethodsTestView", root);
    // When the name already exists, classNamed returns that class and ignores the superclass
    // passed, which is why the superclass below is still root.
    Class& again = classNamed("InstanceMethodsTestView", first);  // found, not re-registered
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.superclass(), &root);
    EXPECT_EQ(Runtime::shared().lookUpClass("InstanceMethodsTestView"), &first);
}
