/*
 * Creates a plug-in's processor and controller from a factory, initializes both with a host
 * context that can hand out the test run loop, and connects their connection points in both
 * directions. Setup runs initialize, connect, setupProcessing, activate and setProcessing in that
 * order, and teardown undoes these steps in reverse. drum_hits builds a stereo test signal that
 * comes out the same on every call.
 */
#include "vst3/support/hosted_plugin.h"

#include <cmath>
#include <cstdlib>

#include "vst3/support/host_objects.h"

namespace jsfx::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// queryInterface hands back a reference that is already counted, so owned() adopts it without
// adding another. A null object or a refused interface gives an empty pointer.
template <typename Interface>
IPtr<Interface> query(FUnknown* object) {
    void* result = nullptr;
    if (!object || object->queryInterface(Interface::iid, &result) != kResultOk) return nullptr;
    return owned(static_cast<Interface*>(result));
}

}  // namespace

HostedPlugin::HostedPlugin(PluginModule& module, HostOptions options) : HostedPlugin(module.factory(), options) {}

HostedPlugin::HostedPlugin(IPluginFactory* factory, HostOptions options) {
    // Set before initialize, so the plug-in can already find the run loop through the context
    // during initialize.
    if (options.run_loop_in_context) host_context_.run_loop = &run_loop;
    run_loop.refuse_timers = options.refuse_timers;
    // The processor class is listed first and the controller second.
    PClassInfo processor_info{};
    PClassInfo controller_info{};
    factory->getClassInfo(0, &processor_info);
    factory->getClassInfo(1, &controller_info);

    void* object = nullptr;
    // A missing processor ends the test binary, but a missing controller only leaves controller_
    // empty.
    if (factory->createInstance(processor_info.cid, IComponent::iid, &object) != kResultOk) std::abort();
    component_ = owned(static_cast<IComponent*>(object));
    processor_ = query<IAudioProcessor>(component_);
    // The result is stored rather than checked, so a test can construct a plug-in whose initialize
    // fails and inspect the result.
    initialize_result_ = component_->initialize(&host_context_);

    object = nullptr;
    if (factory->createInstance(controller_info.cid, IEditController::iid, &object) == kResultOk) {
        controller_ = owned(static_cast<IEditController*>(object));
        controller_->initialize(&host_context_);
        if (options.component_handler) controller_->setComponentHandler(&handler);
        component_point_ = query<IConnectionPoint>(component_);
        controller_point_ = query<IConnectionPoint>(controller_);
        // Connected only when both sides offer IConnectionPoint. The destructor uses the same test
        // to decide whether to disconnect.
        if (component_point_ && controller_point_) {
            component_point_->connect(controller_point_);
            controller_point_->connect(component_point_);
        }
    }
}

HostedPlugin::~HostedPlugin() {
    // Stopping comes first so the processor is inactive before its controller is detached and
    // terminated.
    stop();
    if (component_point_ && controller_point_) {
        component_point_->disconnect(controller_point_);
        controller_point_->disconnect(component_point_);
    }
    component_point_ = nullptr;
    controller_point_ = nullptr;
    if (controller_) {
        controller_->setComponentHandler(nullptr);
        controller_->terminate();
    }
    controller_ = nullptr;
    // processor_ is a second reference to the component's object, so it is dropped before the
    // component is terminated and released.
    processor_ = nullptr;
    if (component_) component_->terminate();
    component_ = nullptr;
}

tresult HostedPlugin::start(double sample_rate, int32_t max_block, int32_t sample_size) {
    // Calling start again deactivates first, so setupProcessing never runs on an active processor.
    stop();
    // Activation and setProcessing happen even when setupProcessing fails. Only that failure code
    // is returned.
    ProcessSetup setup{kRealtime, sample_size, max_block, sample_rate};
    const tresult result = processor_->setupProcessing(setup);
    component_->setActive(true);
    processor_->setProcessing(true);
    started_ = true;
    return result;
}

void HostedPlugin::stop() {
    // The guard lets the destructor and start call stop on a plug-in that was never started.
    if (!started_) return;
    processor_->setProcessing(false);
    component_->setActive(false);
    started_ = false;
}

std::string HostedPlugin::get_state(tresult* result) {
    ByteStream stream;
    const tresult r = component_->getState(&stream);
    if (result) *result = r;
    // The stream's bytes are returned whatever getState answered.
    return stream.bytes;
}

tresult HostedPlugin::set_state(const std::string& bytes) {
    ByteStream stream(bytes);
    return component_->setState(&stream);
}

std::vector<std::vector<double>> drum_hits(size_t length, size_t spacing) {
    std::vector<std::vector<double>> signal(2, std::vector<double>(length, 0.0));
    // The generator state carries over from sample to sample and from channel to channel, so the
    // two channels differ and each call repeats the same signal.
    uint32_t noise = 12345;
    for (size_t i = 0; i < length; ++i) {
        const size_t age = i % spacing;
        // Each burst restarts every `spacing` samples. At age 0 the gain is 0.8, and at age 900 it
        // is 0.8/e, about 0.29.
        const double envelope = 0.8 * std::exp(-static_cast<double>(age) / 900.0);
        for (auto& channel : signal) {
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits of the state, divided by 2^23 and shifted down by one, give a value
            // in [-1, 1).
            const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
            channel[i] = static_cast<float>(envelope * white);  // exact in 32 and 64 bits
        }
    }
    return signal;
}

}  // namespace jsfx::test
