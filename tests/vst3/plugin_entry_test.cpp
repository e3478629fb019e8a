// The module's exports, factory and class information, seen from a host.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "sdk/string_convert.h"
#include "vst3/support/plugin_module.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;

// Runs nm -D --defined-only on the binary and keeps the third field of each line; lines with fewer
// than three fields are skipped. If popen fails the set is empty, which fails the test below
// rather than passing it.
std::set<std::string> exported_symbols(const std::string& path) {
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return names;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe.get())) {
        char address[64], type[8], name[900];
        if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3) names.insert(name);
    }
    return names;
}

// The dynamic symbol table must define these three names and no others.
TEST(PluginEntry, ExportsExactlyTheThreeEntryPoints) {
    EXPECT_EQ(exported_symbols(bundle_binary_path()),
              (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

// Each test loads the module anew; factory is the one the module obtained when it was loaded.
class PluginFactory : public ::testing::Test {
protected:
    PluginModule module;
    IPluginFactory3* factory = module.factory();
};

TEST_F(PluginFactory, FactoryInfo) {
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Orlund");
    EXPECT_STREQ(info.url, "");
    EXPECT_EQ(info.flags, 16);
}

// A second GetPluginFactory call returns the very object the module already holds and takes
// another reference on it.
TEST_F(PluginFactory, RepeatedCallsShareOneFactoryAndCountReferences) {
    auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(module.symbol("GetPluginFactory"));
    IPluginFactory* again = get_factory();
    EXPECT_EQ(static_cast<FUnknown*>(again), static_cast<FUnknown*>(static_cast<IPluginFactory*>(factory)));
    // Our two references (the module's query and this call) plus one taken and dropped here.
    const uint32 count = again->addRef();
    EXPECT_EQ(again->release(), count - 1);
    EXPECT_EQ(count, 3u);
    // Drops the reference taken by get_factory above.
    again->release();
}

// After the module drops the last reference, the next call builds a new factory with both classes
// and exactly one reference, the caller's (addRef returns 2). Eight threads then call concurrently
// and must all get that same object.
TEST_F(PluginFactory, IsRebuiltAfterTheLastReleaseAndSharedAcrossThreads) {
    auto get_factory = reinterpret_cast<IPluginFactory* (*)()>(module.symbol("GetPluginFactory"));
    module.release_factory();  // the last reference: the factory is gone
    IPluginFactory* fresh = get_factory();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->countClasses(), 2);
    EXPECT_EQ(fresh->addRef(), 2u);  // a new factory with the caller's single reference
    fresh->release();

    std::vector<IPluginFactory*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot, get_factory] { slot = get_factory(); });
    for (auto& thread : threads) thread.join();
    for (IPluginFactory* f : seen) {
        EXPECT_EQ(f, fresh);
        // Each thread's call took a reference; each is dropped here.
        f->release();
    }
    // Drops the reference from the call that rebuilt the factory.
    fresh->release();
}

// One expected row of class info; first_cid_bytes compares only the first four bytes of the
// 16-byte class id.
struct ClassRow {
    int32 index;
    const char* category;
    const char* name;
    uint32 flags;
    const char* sub_categories;
    unsigned char first_cid_bytes[4];
};

// For both classes, the wide-string info must give the same name, SDK version and id as the narrow
// one. Index 2 is past the last class and must be refused.
TEST_F(PluginFactory, ClassInfoTables) {
    ASSERT_EQ(factory->countClasses(), 2);
    const ClassRow rows[] = {
        {0, "Audio Module Class", "Kaltrop", 1, "Fx|Dynamics", {0x39, 0x49, 0x78, 0xE3}},
        {1, "Component Controller Class", "KaltropController", 0, "", {0x9E, 0x52, 0xE7, 0xBD}},
    };
    for (const ClassRow& row : rows) {
        SCOPED_TRACE(row.name);
        PClassInfo2 info;
        ASSERT_EQ(factory->getClassInfo2(row.index, &info), kResultOk);
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, row.category);
        EXPECT_STREQ(info.name, row.name);
        EXPECT_EQ(info.classFlags, row.flags);
        EXPECT_STREQ(info.subCategories, row.sub_categories);
        EXPECT_STREQ(info.vendor, "");
        EXPECT_STREQ(info.version, "1.3.1");
        EXPECT_STREQ(info.sdkVersion, "VST 3.8.1");
        EXPECT_EQ(std::memcmp(info.cid, row.first_cid_bytes, 4), 0);

        PClassInfoW wide;
        ASSERT_EQ(factory->getClassInfoUnicode(row.index, &wide), kResultOk);
        EXPECT_EQ(VST3::StringConvert::convert(wide.name), row.name);
        EXPECT_EQ(VST3::StringConvert::convert(wide.sdkVersion), "VST 3.8.1");
        EXPECT_EQ(std::memcmp(wide.cid, info.cid, sizeof(TUID)), 0);
    }
    PClassInfo2 none;
    EXPECT_NE(factory->getClassInfo2(2, &none), kResultOk);
}

// The processor id is checked in full; a component made from it must name class 1's id as its
// controller, which is how a host pairs the two.
TEST_F(PluginFactory, ProcessorIdFullAndPairedWithController) {
    const unsigned char expected[16] = {0x39, 0x49, 0x78, 0xE3, 0x00, 0x2E, 0x42, 0xA2,
                                        0x97, 0x49, 0xB8, 0x89, 0x5F, 0x5C, 0x8A, 0xA9};
    PClassInfo processor{}, controller{};
    ASSERT_EQ(factory->getClassInfo(0, &processor), kResultOk);
    ASSERT_EQ(factory->getClassInfo(1, &controller), kResultOk);
    EXPECT_EQ(std::memcmp(processor.cid, expected, 16), 0);

    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(processor.cid, Vst::IComponent::iid, &object), kResultOk);
    auto* component = static_cast<Vst::IComponent*>(object);
    TUID controller_cid;
    EXPECT_EQ(component->getControllerClassId(controller_cid), kResultTrue);
    EXPECT_EQ(std::memcmp(controller_cid, controller.cid, sizeof(TUID)), 0);
    // Releases the component made by createInstance.
    component->release();
}

// object starts non-null so the test can see createInstance set it to nullptr on refusal. An
// unknown class id and a known class asked for an interface it lacks (IEditController on the
// processor) both give kNoInterface.
TEST_F(PluginFactory, CreateInstanceRefusesUnknownClassesAndInterfaces) {
    PClassInfo processor{};
    factory->getClassInfo(0, &processor);
    void* object = reinterpret_cast<void*>(1);
    const TUID unknown = {};
    EXPECT_EQ(factory->createInstance(unknown, Vst::IComponent::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->createInstance(processor.cid, Vst::IEditController::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

// Entry and exit nest as a count: the module entered once when loaded, so after one more entry two
// exits succeed and a third fails; the last entry restores the count for the exit in the module's
// destructor.
TEST(ModuleEntry, NestsAndRefusesAnUnmatchedExit) {
    PluginModule module;  // has entered once
    auto entry = reinterpret_cast<bool (*)(void*)>(module.symbol("ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(module.symbol("ModuleExit"));
    EXPECT_TRUE(entry(module.handle()));
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit());   // the module's own entry
    EXPECT_FALSE(exit());  // nothing left to leave
    EXPECT_TRUE(entry(module.handle()));  // balance again for the module's destructor
}

}  // namespace
}  // namespace jsfx::test
