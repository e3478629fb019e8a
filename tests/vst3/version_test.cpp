// The version has one source, the project version the build passes in: the
// factory's class information, the plug-in information and the version text
// the editor shows all carry that text.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "effect/kaltrop_program.h"
#include "effect/kaltrop_string_ids.h"
#include "jsfx/program_host.h"
#include "vst3/plugin_info.h"
#include "vst3/support/plugin_module.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;

const std::string project_version = KALTROP_VERSION;

TEST(Version, IsAProjectVersionNumber) {
    EXPECT_TRUE(std::regex_match(project_version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
}

TEST(Version, FactoryAndPluginInfoReportTheProjectVersion) {
    EXPECT_EQ(vst3::plugin_info().version, project_version);
    PluginModule module;
    IPluginFactory3* factory = module.factory();
    ASSERT_EQ(factory->countClasses(), 2);
    for (int32 index = 0; index < 2; ++index) {
        PClassInfo2 info;
        ASSERT_EQ(factory->getClassInfo2(index, &info), kResultOk);
        EXPECT_EQ(info.version, project_version) << "class " << index;
    }
}

TEST(Version, StringTableAndVersionTextAfterInitShowTheProjectVersion) {
    std::unique_ptr<Program> owned = std::make_unique<Kaltrop_Program>();
    Program& program = *owned;
    ProgramHost host(owned, program_descriptor());
    host.set_processing(512, 48000);
    host.run_init(false);
    const std::string shown = "v" + project_version;
    const double version_named = string_ids::named_base + Kaltrop_Program::kl_ver_string;
    for (double id : {kaltrop::version_literal, version_named}) {
        const std::string* text = program.get_string(id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_EQ(*text, shown) << id;
    }
}

}  // namespace
}  // namespace jsfx::test
