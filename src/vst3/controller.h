#pragma once
// The plug-in's edit controller: one host parameter per slider of the
// program plus "Bypass" and "Edit state", value and text conversions through
// the shared slider mapping, the processor's state mirrored into the
// parameters, pairing with the processor's shared state, and the main-thread
// work that keeps the host informed of what the program changes by itself:
// slider values, latency, and undo steps the host asked for. It makes the
// editor, and it is what the editor and its view call back (EditorHost).
// Every host-facing call catches what it might throw: no exception ever
// reaches the host.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "sdk/timer.h"
#include "vst3/editor_host.h"
#include "vst3/shared.h"
#include "vst3/slider_param.h"
#include "vst3/ui_scale.h"

namespace jsfx::vst3 {

class Editor;

inline constexpr Steinberg::uint32 controller_timer_ms = 30;

class Controller : public Steinberg::Vst::EditControllerEx1, public Steinberg::ITimerCallback, public EditorHost {
public:
    using tresult = Steinberg::tresult;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    // A host change of a slider that the program has not taken up yet.
    struct HostSet {
        bool pending = false;
        double program_value = 0;  // normalized program value when the host set it
        double host_value = 0;     // normalized value the host set
    };
    // An edit gesture open towards the host.
    struct Gesture {
        bool editing = false;     // beginEdit sent, endEdit not yet
        double last_change = 0;   // steady-clock seconds of the last change sent
    };
    static constexpr size_t param_rows = 257;  // indexed by slider number; row 0 unused

    Controller() = default;
    ~Controller() override;

    //--- from IPluginBase and IConnectionPoint
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;
    tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    //--- from IEditController
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue normalized,
                                             Steinberg::Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                             ParamValue& normalized) override;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue normalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue normalized) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

    //--- Entries the SDK base classes implement, overridden only so that no
    //--- exception from them reaches the host (controller_sdk_calls.cpp).
    tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info) override;
    tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    tresult PLUGIN_API setKnobMode(Steinberg::Vst::KnobMode mode) override;
    tresult PLUGIN_API openHelp(Steinberg::TBool only_check) override;
    tresult PLUGIN_API openAboutBox(Steinberg::TBool only_check) override;
    Steinberg::int32 PLUGIN_API getUnitCount() override;
    tresult PLUGIN_API getUnitInfo(Steinberg::int32 index, Steinberg::Vst::UnitInfo& info) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override;
    tresult PLUGIN_API getProgramListInfo(Steinberg::int32 index, Steinberg::Vst::ProgramListInfo& info) override;
    tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID list, Steinberg::int32 index,
                                      Steinberg::Vst::String128 name) override;
    tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID list, Steinberg::int32 index,
                                      Steinberg::Vst::CString attribute, Steinberg::Vst::String128 value) override;
    tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID list, Steinberg::int32 index) override;
    tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID list, Steinberg::int32 index,
                                           Steinberg::int16 pitch, Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override;
    tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unit) override;
    tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                    Steinberg::int32 bus, Steinberg::int32 channel,
                                    Steinberg::Vst::UnitID& unit) override;
    tresult PLUGIN_API setUnitProgramData(Steinberg::int32 list_or_unit, Steinberg::int32 index,
                                          Steinberg::IBStream* data) override;

    //--- from ITimerCallback: every 30 ms on the host's main thread
    void onTimer(Steinberg::Timer* timer) override;

    //--- from ViewHost and EditorHost: what the editor and its view call
    std::shared_ptr<Shared> shared_state() const override { return shared; }
    UiScaleState& scale_state() override { return scale_; }
    void sync_to_host(bool interactive) override;
    void begin_edit_snapshot() override;
    void commit_edit_snapshot() override;
    void apply_requested_snapshot() override;
    void set_ui_scale(double scale) override;
    void serve_os_scale_resize() override;
    Steinberg::Vst::EditController* edit_controller() override { return this; }
    void editor_closed(Editor* editor) override;
    void use_editor_run_loop(Steinberg::Linux::IRunLoop* run_loop) override;
    void set_os_scale(double factor, Editor* asking) override;

    // The slider entry for a parameter id, or null for other ids.
    const SliderParam* find_slider(ParamID id) const;
    // Whether the host's component handler takes group edits and dirty state.
    bool has_handler2() const { return componentHandler2 != nullptr; }

    std::shared_ptr<Shared> shared;
    std::vector<SliderParam> slider_params;
    std::unique_ptr<Steinberg::Timer> timer;
    Editor* open_editor = nullptr;  // not owned: the host holds the view
    bool group_edit_open = false;
    std::array<HostSet, param_rows> host_sets{};
    std::array<Gesture, param_rows> gestures{};
    // Steady-clock seconds; replaceable so gesture timing can be tested.
    double (*clock)() = &steady_seconds;

    static double steady_seconds();

private:
    void publish_parameters();
    void start_timer(Steinberg::FUnknown* context);
    // Without any run loop the timer's work runs from main-thread host calls
    // once a period has passed.
    void run_timer_without_run_loop();
    double program_normalized(const SliderParam& param) const;
    // Tells the host about the new undo point `index`, inside the current
    // group edit (opened here when none is).
    void report_edit_state(int32_t index);
    // After an undo step: the parameters follow the restored program.
    void mirror_restored_state(int32_t index);
    // Before the first editor opens: without a factor from the host, the
    // desktop's scale becomes the system scale.
    void adopt_desktop_scale();

    // The steps of sync_to_host, in the order it takes them.
    using SliderFlags = std::array<bool, param_rows>;
    struct ProgramChanges {
        uint64_t automate[4];  // the sliders the program automated (one bit each)
        bool undo_point;
        double now;
    };
    ProgramChanges take_program_changes();
    SliderFlags reconcile_host_sets();
    bool sliders_differ(const SliderFlags& skip);
    void open_group_edit();
    void push_as_gestures(const SliderFlags& skip, const ProgramChanges& changes);
    bool mirror_sliders(const SliderFlags& skip);
    void end_gestures(bool interactive, double now);
    void close_group_edit_when_idle();

    Steinberg::IPtr<Steinberg::Linux::IRunLoop> host_run_loop_;  // offered by the host context
    UiScaleState scale_;
};

}  // namespace jsfx::vst3
