// The editor's scenes, each checked against the hash of the framebuffer it
// drew when its reference was taken: the layout at rest, hovers, knob and
// fader drags, the preset menu, the About box, every theme, hits on the hit
// display, and the window at zoom 1.5 and on displays of scale 2 and 1.5;
// once with exact drawing and once with gfx_hq on, as the plug-in runs it.
// The drawing layer is tuned for speed; every change there must leave each
// pixel as it was, so any difference at all fails. When the editor's look
// is changed on purpose, the failure lists the new hashes to paste.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "jsfx/gfx/text/font_library.h"
#include "support/drum_hits.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Rate of the synthetic drum audio; 48 frames of 1600 samples come to 76800 samples, 1.6 s at this
// rate.
constexpr double sample_rate = 48000;
// Audio between two frames while hits arrive: one frame at 30 Hz.
constexpr size_t samples_per_frame = 1600;
// Clock step per audio frame; 1600 samples at 48000 Hz last 1/30 s, so the editor's clock and the
// audio stay in step.
constexpr double seconds_per_frame = 1.0 / 30;
// The face the hashes were taken with ("Arial" matches it).
constexpr const char* text_font_file = "LiberationSans-Regular.ttf";

// FNV-1a over every byte of every pixel of the framebuffer, with its size.
uint64_t framebuffer_hash(const Bitmap& bitmap) {
    // The 64-bit FNV offset basis; each byte is XORed in, then multiplied by the 64-bit FNV prime,
    // so the result depends on byte order as well as byte values.
    uint64_t h = 14695981039346656037ull;
    // Feeds a 32-bit word low byte first by shifting, so a pixel enters as the same four bytes
    // whatever the host's byte order.
    auto mix = [&h](uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) h = (h ^ ((word >> shift) & 255)) * 1099511628211ull;
    };
    // Width and height go in first, so a 2x3 and a 3x2 framebuffer holding the same pixel words
    // still hash differently.
    mix(static_cast<uint32_t>(bitmap.width()));
    mix(static_cast<uint32_t>(bitmap.height()));
    // Only the first width() words of each row are read, so nothing past the visible pixels of a
    // row is hashed.
    for (int32_t y = 0; y < bitmap.height(); ++y) {
        const uint32_t* row = bitmap.row(y);
        for (int32_t x = 0; x < bitmap.width(); ++x) mix(row[x]);
    }
    return h;
}

// One recorded step: a label, which repeats across steps (four "hover knob"), and the hash. check
// compares by position, not by label.
struct Scene {
    const char* name;
    uint64_t hash;
};

// The scenes in the order the session below reaches them, exact drawing.
const std::vector<Scene> expected_exact_scenes = {
    {"layout at rest", 0xb3a3d5142b2c920eull},
    {"hover knob", 0x1369201732842417ull},
    {"hover knob", 0x3f8f2d493d611a1bull},
    {"hover knob", 0x74ec42a8d91e824aull},
    {"hover knob", 0xa641277050c2c8f1ull},
    {"hover OUT fader", 0x870d590d650d0a77ull},
    {"hover hit display", 0x19b934ef2992fca6ull},
    {"hover preset pill", 0xb9e2b2e3af8347baull},
    {"drag Attack knob", 0xb56dcbab1a414adeull},
    {"drag Attack knob", 0x57c1421d8d2e71bfull},
    {"drag Attack knob", 0x7e92162e9e1c9175ull},
    {"drag Attack knob", 0x6ed659d58c0bbc41ull},
    {"fine drag Decay knob", 0xcba1265a5b662379ull},
    {"drag OUT fader", 0xe46752b0b8be4cbdull},
    {"wheel on OUT fader", 0x7ff82dd1c2f48a22ull},
    {"theme", 0x7e7cfda87697531cull},
    {"theme", 0x4bc83e000d140526ull},
    {"theme", 0x15e172e82afa8b4cull},
    {"preset menu open", 0xd7613f3fbf11669aull},
    {"preset menu category hover", 0x0531d703477e28ecull},
    {"preset menu category hover", 0xfbd5573d31c66c49ull},
    {"preset menu category hover", 0x87d87bf1c60f888eull},
    {"preset menu row hover", 0x533b405939afc8beull},
    {"preset menu closed", 0x7e46fba59c2be941ull},
    {"About box", 0x1f0c1e01656fe236ull},
    {"About box, other language", 0xe2c64790de3ec628ull},
    {"About box closed", 0x0ad4bb5f1ee04428ull},
    {"B active", 0x8ca0beeaec602322ull},
    {"hits arriving", 0xd4dffe29452ed0cdull},
    {"hits arriving", 0x67701aa6191dc6d2ull},
    {"hits arriving", 0x93b9c3c965ca2ffdull},
    {"hits arriving", 0xd565833018ced3c6ull},
    {"hits arriving", 0x01255bc278e2b9d5ull},
    {"hits arriving", 0x3be0eac6ec74731eull},
    {"hits, pointer away", 0x5ca2737bc7dfd4ffull},
    {"zoom 1.5", 0xd08fd311cd9580adull},
    {"drag at zoom 1.5", 0x3a84eef40a2b1f08ull},
    {"scale 2", 0x870f3649034e00cdull},
    {"hover at scale 2", 0x2f6f26fe20da6987ull},
    {"theme at scale 2", 0x4f8cece296d8fd83ull},
    {"scale 1.5", 0xf43e30a323af18f6ull},
    {"hover hit display at scale 1.5", 0x4b765833ea71e906ull},
};

// The same session with gfx_hq on.
const std::vector<Scene> expected_hq_scenes = {
    {"layout at rest", 0x5a5b8e6d262029f4ull},
    {"hover knob", 0xd1bcda096d14e0b5ull},
    {"hover knob", 0x527dc0fc5905ecb9ull},
    {"hover knob", 0x70b53409b1fc028cull},
    {"hover knob", 0xc95bebf1f0aca3c7ull},
    {"hover OUT fader", 0xf5d811f9b368c895ull},
    {"hover hit display", 0xa7a56042a4532bfcull},
    {"hover preset pill", 0x41cf22d6d830111cull},
    {"drag Attack knob", 0xfa46401ae47e5288ull},
    {"drag Attack knob", 0xcc034515d0a23a62ull},
    {"drag Attack knob", 0xa1f47290f24c1e6aull},
    {"drag Attack knob", 0x68709156b4c93954ull},
    {"fine drag Decay knob", 0xf3f07137a4b7d147ull},
    {"drag OUT fader", 0x7cb7fd00859d6543ull},
    {"wheel on OUT fader", 0xdcbc494a76477444ull},
    {"theme", 0x3e1504fee9c04d8cull},
    {"theme", 0x0f9ea9e7c66b396aull},
    {"theme", 0xab78d8981940fd8eull},
    {"preset menu open", 0xb41d486c97b8ee4aull},
    {"preset menu category hover", 0xeb7bcd37970a0f44ull},
    {"preset menu category hover", 0xfaafdb9910af5a75ull},
    {"preset menu category hover", 0xe4328c8f44f92fc4ull},
    {"preset menu row hover", 0xec1a3681b84a5140ull},
    {"preset menu closed", 0xb8e41345fd794bfbull},
    {"About box", 0x64af33804e4fb40aull},
    {"About box, other language", 0x0654152dea368624ull},
    {"About box closed", 0xe3190a1aefe5d522ull},
    {"B active", 0x1219c6221632664cull},
    {"hits arriving", 0xd0154dff49aa5503ull},
    {"hits arriving", 0x7f47ffcbd6a20c22ull},
    {"hits arriving", 0x8bec065e93af4420ull},
    {"hits arriving", 0x65408acfd5c9ea62ull},
    {"hits arriving", 0xb5937410fbb7d129ull},
    {"hits arriving", 0x0c1c02f586ddcc7dull},
    {"hits, pointer away", 0x4f54503ef21c6942ull},
    {"zoom 1.5", 0x199a0e4886d66f62ull},
    {"drag at zoom 1.5", 0x0d75c3478bd1cfbaull},
    {"scale 2", 0x9a4effbc599d2ee2ull},
    {"hover at scale 2", 0x94d7a90352dd60ddull},
    {"theme at scale 2", 0x91744971f83383f3ull},
    {"scale 1.5", 0x21517fb84e278976ull},
    {"hover hit display at scale 1.5", 0x589bd9d16ddd8f7eull},
};

// Runs one editor through a fixed session, hashing the framebuffer after each step, then compares
// that list with a reference index by index.
class EditorSceneCorpus : public ::testing::Test {
protected:
    // The framebuffer as the scene `name` left it.
    void scene(const char* name) { seen_.push_back({name, framebuffer_hash(rig.gfx().framebuffer)}); }

    // Every click in the session goes through here, so the clock moves forward by 1 before each
    // one; rig.click called directly would not advance it.
    void click(double x, double y) {
        rig.advance(1);
        rig.click(x, y);
    }

    Kaltrop_Program& p() { return rig.program(); }
    // Horizontal centre of knob slot k: slots start at cx0 and are slot_w wide, so k = 2 gives cx0
    // + 2.5 * slot_w.
    double knob_x(int k) { return p().cx0 + p().slot_w * (k + 0.5); }
    // Vertical middle of the header pill row; the preset pill and the A and B buttons are all
    // clicked at this height.
    double pill_row() { return p().pill_y + p().pill_h / 2; }

    void run_session();
    void check(const std::vector<Scene>& expected);
    void run_and_check(double hq, const std::vector<Scene>& expected);

    // The size the references were taken at; the zoom step resizes to 825x660, exactly 550x440
    // times 1.5, and then back.
    EditorRig rig{550, 440};
    // Filled by scene() in call order; check lines it up with the expected list by index.
    std::vector<Scene> seen_;
};

// Each step starts from what the previous one left (dragged values, theme, open menus, clock), so
// inserting or moving a step shifts every later index and changes later hashes.
void EditorSceneCorpus::run_session() {
    // Three frames run before the first hash, so the reference is the image after them rather than
    // the first frame drawn.
    rig.frames(3);
    scene("layout at rest");

    for (int k = 0; k < 4; ++k) {
        rig.move(knob_x(k), p().knob_y);
        scene("hover knob");
    }
    rig.move(p().fout_x + p().fw / 2, (p().fad_ft + p().fad_fb) / 2);
    scene("hover OUT fader");
    rig.move(p().wx + p().ww / 2, p().wy + p().wh / 2);
    scene("hover hit display");
    rig.move(p().preset_x + p().preset_w / 2, pill_row());
    scene("hover preset pill");

    // The button stays held while the pointer climbs 15 px per step, so the four hashes show the
    // knob mid-drag; release comes only afterwards.
    rig.press(knob_x(0), p().knob_y);
    for (int i = 1; i <= 4; ++i) {
        rig.move(knob_x(0), p().knob_y - 15 * i);
        scene("drag Attack knob");
    }
    rig.release();
    // Shift is held for the Decay drag alone and cleared at once, so later steps run without
    // modifiers.
    rig.modifiers = shift_key;
    rig.drag(knob_x(1), p().knob_y, knob_x(1), p().knob_y + 40, 4);
    rig.modifiers = 0;
    scene("fine drag Decay knob");
    const double fader_x = p().fout_x + p().fw / 2;
    rig.drag(fader_x, (p().fad_ft + p().fad_fb) / 2, fader_x, p().fad_ft + 4, 4);
    scene("drag OUT fader");
    rig.move(fader_x, (p().fad_ft + p().fad_fb) / 2);
    rig.wheel(-2);
    rig.frame();
    scene("wheel on OUT fader");

    // The themes go 1, 2, then 0, which ends the loop on theme 0, so the scenes after it are drawn
    // in theme 0.
    for (int theme : {1, 2, 0}) {
        click(p().td_x0 + theme * p().td_step, p().head_h / 2);
        rig.frames(2);
        scene("theme");
    }

    click(p().preset_x + p().preset_w / 2, pill_row());
    scene("preset menu open");
    for (int row = 0; row < 3; ++row) {
        rig.move(p().pm_x + p().pm_lw / 2, p().pm_y + (row + 0.5) * p().pm_rh);
        scene("preset menu category hover");
    }
    rig.move(p().pm_x + p().pm_lw + p().pm_rw / 2, p().pm_y + 1.5 * p().pm_rh);
    scene("preset menu row hover");
    // A click away from the menu closes it, and only closes it, as the preset menu tests check.
    click(5, 300);
    scene("preset menu closed");

    click(p().pad + 2, p().head_h / 2);
    rig.frames(2);
    scene("About box");
    click(p().alang_x + p().alang_w + 6 + 5, p().alang_y + p().alang_h / 2);
    scene("About box, other language");
    click(p().abox_x + 5, p().abox_y + 5);
    scene("About box closed");

    // Selects B for one hash, then clicks A again, so the rest of the session runs with A active.
    click(p().ab_x + p().ab_w + 5, pill_row());
    scene("B active");
    click(p().ab_x + 5, pill_row());

    rig.move(p().wx + p().ww / 2, p().wy + p().wh / 2);
    // The arguments are fixed, so the audio, and with it every "hits arriving" hash, is the same
    // on each run.
    const std::vector<double> audio = drum_hits(48 * samples_per_frame, 7200, 0.8, sample_rate, 11);
    // 48 steps of one frame each; a hash is taken when `at` is a multiple of 8 frames, at 0, 8,
    // 16, 24, 32 and 40 frames, which gives the six "hits arriving" entries.
    for (size_t at = 0; at < audio.size(); at += samples_per_frame) {
        rig.advance(seconds_per_frame);
        // Hands the processor the slice [at, at + 1600) of the audio, then draws one frame.
        rig.process(std::vector<double>(audio.begin() + static_cast<std::ptrdiff_t>(at),
                                        audio.begin() + static_cast<std::ptrdiff_t>(at + samples_per_frame)));
        rig.frame();
        if (at % (8 * samples_per_frame) == 0) scene("hits arriving");
    }
    rig.move(5, 300);
    rig.frames(2);
    scene("hits, pointer away");

    // The window grows by the zoom factor itself: 550 x 1.5 = 825, 440 x 1.5 = 660.
    rig.resize(825, 660);
    rig.zoom = 1.5;
    rig.frames(3);
    scene("zoom 1.5");
    rig.drag(knob_x(0), p().knob_y, knob_x(0), p().knob_y - 60, 3);
    scene("drag at zoom 1.5");

    rig.resize(550, 440);
    rig.zoom = 1;
    rig.backing_scale = 2;
    rig.frames(3);
    scene("scale 2");
    // From here on, positions are the program's layout values divided by the backing scale: head_h
    // / 4 is the header's middle, head_h / 2, halved.
    rig.move(knob_x(2) / 2, p().knob_y / 2);
    scene("hover at scale 2");
    click(p().td_x0 / 2 + p().td_step / 2, p().head_h / 4);
    rig.frames(2);
    scene("theme at scale 2");

    rig.backing_scale = 1.5;
    rig.frames(3);
    scene("scale 1.5");
    // wx / 1.5 + ww / 3 equals (wx + ww / 2) / 1.5: the middle of the hit display at scale 1.5.
    rig.move(p().wx / 1.5 + p().ww / 3, p().wy / 1.5 + p().wh / 3);
    scene("hover hit display at scale 1.5");
}

// Fails with a listing of every seen hash in the format of the tables above, ready to paste, and
// names each index that differs.
void EditorSceneCorpus::check(const std::vector<Scene>& expected_scenes) {
    std::string listing;
    std::vector<size_t> changed;
    for (size_t i = 0; i < seen_.size(); ++i) {
        // snprintf stays within 120 bytes; the scene labels are short, so each listing line fits.
        char line[120];
        std::snprintf(line, sizeof line, "    {\"%s\", 0x%016llxull},\n", seen_[i].name,
                      static_cast<unsigned long long>(seen_[i].hash));
        listing += line;
        // An index past the end of the reference counts as changed, so extra scenes are reported.
        if (i >= expected_scenes.size() || seen_[i].hash != expected_scenes[i].hash) changed.push_back(i);
    }
    // The size test also catches a session that stops short of the reference, which the loop alone
    // would not flag.
    if (changed.empty() && seen_.size() == expected_scenes.size()) return;
    std::string which;
    for (const size_t i : changed) which += std::to_string(i) + " (" + seen_[i].name + ") ";
    ADD_FAILURE() << "scenes changed: " << which << "\nhashes now:\n" << listing;
}

// The font is looked up first because text pixels depend on the face; when "Arial" resolves to
// another file, the hashes cannot match.
void EditorSceneCorpus::run_and_check(double hq, const std::vector<Scene>& expected) {
    FontLibrary library;
    const auto arial = library.match("Arial", false, false);
    if (!arial || std::filesystem::path(arial->file).filename() != text_font_file) {
        // GTEST_SKIP returns only from this helper; a caller that checks more afterwards must test
        // IsSkipped itself.
        GTEST_SKIP() << "the hashes were taken with " << text_font_file << ", which \"Arial\" does not match here";
    }
    // Set before the session, so every scene, including the first, is drawn under this setting.
    p().gfx_hq = hq;
    run_session();
    check(expected);
}

TEST_F(EditorSceneCorpus, EverySceneDrawsAsBefore) { run_and_check(0, expected_exact_scenes); }

TEST_F(EditorSceneCorpus, EverySceneDrawsAsBeforeUnderGfxHq) { run_and_check(1, expected_hq_scenes); }

// Every frame recorded first, as the view records its idle ones: a frame
// that repeats the last leaves the framebuffer as it is, any other draws.
TEST_F(EditorSceneCorpus, EverySceneDrawsAsBeforeWithEveryFrameRecorded) {
    // Uses the gfx_hq reference unchanged: reusing repeated frames must not alter a single pixel
    // of any scene.
    rig.frame_reuse = FrameReuse::when_repeated;
    run_and_check(1, expected_hq_scenes);
    if (IsSkipped()) return;
    // Reuse must happen (more than 5 frames), yet fewer than half the frames may be reused, since
    // the session keeps changing what is shown.
    EXPECT_GT(rig.frames_reused, 5) << "of " << rig.frames_run << " frames";
    EXPECT_LT(rig.frames_reused, rig.frames_run / 2) << "frames that changed were drawn";
}

}  // namespace
}  // namespace jsfx::test
