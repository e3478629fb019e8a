/*
 * Implements the module's class factory and the one shared instance of it. registerClass fills a
 * list of entries that the class-info getters index and that createInstance searches by class ID.
 * The factory deletes itself when its atomic count reaches zero, first clearing module_factory
 * under factory_mutex. acquire_module_factory and module_host_context take a reference only
 * through try_add_ref, so a factory already being deleted is not handed out again. The same mutex
 * guards the host context, which setHostContext swaps and hostContext copies.
 */
#include "sdk/plugin_factory.h"

#include <cstring>
#include <mutex>
#include <new>

namespace Steinberg {

namespace {

// The live factory of the module, if any; guarded by factory_mutex.
std::mutex factory_mutex;
CPluginFactory* module_factory = nullptr;

// Compares the whole TUID byte by byte, with no string semantics.
bool same_cid(const TUID a, const TUID b) { return std::memcmp(a, b, sizeof(TUID)) == 0; }

}  // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factory_info(info) {}

CPluginFactory::~CPluginFactory() = default;

bool CPluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context) {
    // Duplicate IDs are refused because createInstance takes the first matching entry, so a second
    // entry with the same ID could never be created. A bad_alloc from growing the list becomes
    // false instead of escaping.
    if (!create || isClassRegistered(FUID::fromTUID(info.cid))) return false;
    try {
        classes.push_back({info, create, context});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const {
    for (const Entry& entry : classes)
        if (same_cid(entry.info.cid, cid.toTUID())) return true;
    return false;
}

// The count only goes up while it is non-zero. When another thread changes the count,
// compare_exchange_weak reloads it into count and the loop retries. A zero means release has
// committed to deleting the object.
bool CPluginFactory::try_add_ref() {
    uint32 count = ref_count.load();
    while (count != 0)
        if (ref_count.compare_exchange_weak(count, count + 1)) return true;
    return false;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    // All four IDs yield the same IPluginFactory3 pointer, which also serves as the base
    // interfaces it derives from.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid)) {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPluginFactory::addRef() { return ++ref_count; }

uint32 PLUGIN_API CPluginFactory::release() {
    // Only the thread whose decrement returned zero deletes; reading ref_count again could let two
    // threads both see zero.
    const uint32 count = --ref_count;
    if (count == 0) {
        {
            std::lock_guard<std::mutex> lock(factory_mutex);
            // Clearing the published pointer before deleting keeps acquire_module_factory from
            // returning a destroyed object. The check on this leaves a newer factory in place.
            if (module_factory == this) module_factory = nullptr;
        }
        delete this;
    }
    return count;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    *info = factory_info;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() { return static_cast<int32>(classes.size()); }

const CPluginFactory::Entry* CPluginFactory::entry_at(int32 index) const {
    if (index < 0 || index >= static_cast<int32>(classes.size())) return nullptr;
    return &classes[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    const Entry* entry = entry_at(index);
    if (!entry) return kInvalidArgument;
    // Only the fields that PClassInfo has are filled, with category and name cut to the PClassInfo
    // field sizes.
    if (!info) return kInvalidArgument;
    std::memcpy(info->cid, entry->info.cid, sizeof(TUID));
    info->cardinality = entry->info.cardinality;
    strncpy8(info->category, entry->info.category, PClassInfo::kCategorySize);
    strncpy8(info->name, entry->info.name, PClassInfo::kNameSize);
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    const Entry* entry = entry_at(index);
    if (!entry || !info) return kInvalidArgument;
    *info = entry->info;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    const Entry* entry = entry_at(index);
    if (!entry || !info) return kInvalidArgument;
    info->fromAscii(entry->info);
    return kResultOk;
}

// *obj is cleared before the other checks, so every failure leaves the caller with null.
tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    for (const Entry& entry : classes) {
        // The FIDString is read as raw class-ID bytes, not as text.
        if (!same_cid(entry.info.cid, reinterpret_cast<const char*>(cid))) continue;
        FUnknown* instance = nullptr;
        try {
            instance = entry.create(entry.context);
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        } catch (...) {
            return kInternalError;
        }
        // A create function that returns null is reported as kOutOfMemory.
        if (!instance) return kOutOfMemory;
        // The instance's own reference goes once the interface holds one.
        const tresult result = instance->queryInterface(iid, obj);
        // If the query succeeded, the caller's new reference keeps the instance alive. Otherwise
        // this drops the create function's reference, which destroys an instance that held only
        // that one.
        instance->release();
        // This keeps every failure leaving *obj null, whatever the instance's queryInterface wrote
        // there.
        if (result != kResultOk) *obj = nullptr;
        return result;
    }
    // No registered class has this ID.
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* context) {
    IPtr<FUnknown> previous;
    {
        std::lock_guard<std::mutex> lock(factory_mutex);
        // Copying into the local IPtr keeps the old context alive until previous goes out of scope
        // at the return.
        previous = host_context;
        host_context = context;
    }
    return kResultOk;  // the previous context is released outside the lock
}

IPtr<FUnknown> CPluginFactory::hostContext() const {
    // Returns a copy, so the caller holds its own reference even if setHostContext replaces the
    // context right afterwards.
    std::lock_guard<std::mutex> lock(factory_mutex);
    return host_context;
}

IPluginFactory* acquire_module_factory(const PFactoryInfo& info, void (*populate)(CPluginFactory&)) {
    std::lock_guard<std::mutex> lock(factory_mutex);
    // A factory whose count already reached zero is being destroyed: build a new one.
    if (module_factory && module_factory->try_add_ref()) return module_factory;
    // The new factory starts with ref_count 1, and that reference becomes the caller's.
    auto* factory = new (std::nothrow) CPluginFactory(info);
    if (!factory) return nullptr;
    try {
        // populate runs while factory_mutex is held, so it must not call acquire_module_factory or
        // module_host_context, which lock the same non-recursive mutex.
        populate(*factory);
    } catch (...) {
        delete factory;  // never published
        return nullptr;
    }
    // The factory is published only after populate has finished, so no other caller sees a
    // half-filled class list.
    module_factory = factory;
    return factory;
}

IPtr<FUnknown> module_host_context() {
    CPluginFactory* factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(factory_mutex);
        // This is the same guarded increment, so the factory cannot be deleted while hostContext
        // copies the context.
        if (module_factory && module_factory->try_add_ref()) factory = module_factory;
    }
    // Null when there is no factory or the live one is being destroyed.
    if (!factory) return nullptr;
    IPtr<FUnknown> context = factory->hostContext();
    factory->release();  // may destroy the factory, which takes factory_mutex
    return context;
}

}  // namespace Steinberg
