/*
 * Implements the AudioEffect defaults. The constructor fills processSetup with a realtime 32-bit
 * set-up, and the add helpers create buses and append them to the Component's bus lists. The
 * IAudioProcessor methods read and change those lists through audio_bus_at. setBusArrangements
 * succeeds only when the host describes every existing audio bus, so buses must be added before a
 * host negotiates arrangements. setupProcessing stores the host's set-up only for sample sizes
 * that canProcessSampleSize accepts, and the remaining methods report no latency and no tail and
 * leave the audio untouched.
 */
#include "sdk/audio_effect.h"

namespace Steinberg::Vst {

// These values hold until a host calls setupProcessing: realtime mode, 32-bit samples, 1024
// samples per block at 44100 Hz.
AudioEffect::AudioEffect() {
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::addAudioInput(const TChar* name, SpeakerArrangement arrangement, BusType type, int32 flags) {
    auto* bus = new AudioBus(name, type, flags, arrangement);
    // IPtr with false adopts the reference that new gave the bus instead of adding one, so the
    // list owns the bus, and the returned raw pointer is valid only while the list holds it.
    audioInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffect::addAudioOutput(const TChar* name, SpeakerArrangement arrangement, BusType type,
                                      int32 flags) {
    auto* bus = new AudioBus(name, type, flags, arrangement);
    audioOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* AudioEffect::addEventInput(const TChar* name, int32 channels, BusType type, int32 flags) {
    auto* bus = new EventBus(name, type, flags, channels);
    eventInputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

EventBus* AudioEffect::addEventOutput(const TChar* name, int32 channels, BusType type, int32 flags) {
    auto* bus = new EventBus(name, type, flags, channels);
    eventOutputs.push_back(IPtr<Bus>(bus, false));
    return bus;
}

// The static_cast assumes the list holds AudioBus objects, as the audio add helpers put there. Any
// index outside the list gives null, for example -1, or 2 in a two-bus list.
AudioBus* AudioEffect::audio_bus_at(BusList& list, int32 index) {
    if (index < 0 || index >= static_cast<int32>(list.size())) return nullptr;
    return static_cast<AudioBus*>(list[static_cast<size_t>(index)].get());
}

AudioBus* AudioEffect::getAudioInput(int32 index) { return audio_bus_at(audioInputs, index); }

AudioBus* AudioEffect::getAudioOutput(int32 index) { return audio_bus_at(audioOutputs, index); }

tresult PLUGIN_API AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts) {
    // Only a complete description of the existing buses can be applied.
    if (numIns != static_cast<int32>(audioInputs.size()) || numOuts != static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    // The counts were checked above, so a null array is allowed only when its count is zero. Every
    // index below is then under the list size, so audio_bus_at cannot return null in the loops.
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
    for (int32 i = 0; i < numIns; ++i) audio_bus_at(audioInputs, i)->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i) audio_bus_at(audioOutputs, i)->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    // Any direction other than kInput reads the output list.
    AudioBus* bus = audio_bus_at(dir == kInput ? audioInputs : audioOutputs, index);
    if (!bus) return kInvalidArgument;
    arr = bus->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API AudioEffect::getLatencySamples() { return 0; }

tresult PLUGIN_API AudioEffect::setupProcessing(ProcessSetup& setup) {
    // A rejected sample size leaves the stored set-up unchanged.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::setProcessing(TBool) { return kResultOk; }

tresult PLUGIN_API AudioEffect::process(ProcessData&) { return kResultOk; }

uint32 PLUGIN_API AudioEffect::getTailSamples() { return kNoTail; }

}  // namespace Steinberg::Vst
