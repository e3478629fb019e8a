#pragma once
// The module's class factory: a list of registered classes with their
// create functions, answering IPluginFactory, IPluginFactory2 and
// IPluginFactory3.
#include <atomic>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/base/smartpointer.h"

namespace Steinberg {

class CPluginFactory : public IPluginFactory3 {
public:
    // A new instance holding one reference, or null; the context is the one given at registration.
    using CreateFunction = FUnknown* (*)(void* context);

    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();
    CPluginFactory(const CPluginFactory&) = delete;
    CPluginFactory& operator=(const CPluginFactory&) = delete;

    // False when a class with the same ID is already registered or the list cannot grow.
    bool registerClass(const PClassInfo2& info, CreateFunction create, void* context = nullptr);
    bool isClassRegistered(const FUID& cid) const;

    // Adds a reference unless the count already reached zero (the factory is being destroyed).
    bool try_add_ref();
    // The context given to setHostContext, or null.
    IPtr<FUnknown> hostContext() const;

    //--- FUnknown
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    uint32 PLUGIN_API release() SMTG_OVERRIDE;

    //--- IPluginFactory
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;

    //--- IPluginFactory2
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) SMTG_OVERRIDE;

    //--- IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext(FUnknown* context) SMTG_OVERRIDE;

private:
    struct Entry {
        PClassInfo2 info;
        CreateFunction create;
        void* context;
    };
    const Entry* entry_at(int32 index) const;

    std::atomic<uint32> ref_count{1};
    PFactoryInfo factory_info;
    std::vector<Entry> classes;
    IPtr<FUnknown> host_context;
};

// The module's one factory. The first call creates it, lets `populate`
// register its classes and hands the caller its first reference; later calls
// return the same object with one more reference. Once the last reference is
// released the factory is gone and the next call builds a new one.
// Thread-safe. Returns null when the factory cannot be created.
IPluginFactory* acquire_module_factory(const PFactoryInfo& info, void (*populate)(CPluginFactory&));

// The context the host gave the module's live factory through
// setHostContext (where Linux hosts may offer their run loop), or null.
IPtr<FUnknown> module_host_context();

}  // namespace Steinberg
