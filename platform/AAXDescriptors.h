#pragma once
// The AAX layer's description interfaces: the collection a module fills when
// it is registered, the effect and component descriptors and the property
// map. The host implements them and owns every object it returns; a module
// only calls them while its registration entry point runs.
#include <cstdint>

#include "platform/AAXTypes.h"

class AAX_IPropertyMap
{
public:
    virtual AAX::Result AddProperty(int32_t property, AAX::CPropertyValue value) = 0;

protected:
    ~AAX_IPropertyMap() = default;
};

class AAX_IComponentDescriptor
{
public:
    virtual AAX::Result AddAudioIn(AAX::CFieldIndex field) = 0;
    virtual AAX::Result AddAudioOut(AAX::CFieldIndex field) = 0;
    virtual AAX::Result AddSideChainIn(AAX::CFieldIndex field) = 0;
    virtual AAX::Result AddAudioBufferLength(AAX::CFieldIndex field) = 0;
    virtual AAX::Result AddSampleRate(AAX::CFieldIndex field) = 0;
    // A block of `size` bytes, handed to the effect's ResetFieldData.
    virtual AAX::Result AddPrivateData(AAX::CFieldIndex field, int32_t size, uint32_t options) = 0;
    virtual AAX::Result AddMIDINode(AAX::CFieldIndex field, AAX::EMIDINodeType type, const char* name,
                                    uint32_t channelMask) = 0;
    // A port the effect's packets are posted to; unbuffered ports keep the last.
    virtual AAX::Result AddDataInPort(AAX::CFieldIndex field, int32_t packetSize, bool buffered) = 0;
    // Null when the host has none to give.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX::Result AddProcessProc_Native(AAX::CRenderProc proc, AAX_IPropertyMap* properties) = 0;

protected:
    ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor
{
public:
    // Null when the host has none to give.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX::Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX::Result AddName(const char* name) = 0;
    virtual AAX::Result AddCategory(uint32_t category) = 0;
    virtual AAX::Result AddProcPtr(void* procedure, AAX::EProcPtrID kind) = 0;

protected:
    ~AAX_IEffectDescriptor() = default;
};

class AAX_ICollection
{
public:
    // Null when the host has none to give.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX::Result AddEffect(const char* effectId, AAX_IEffectDescriptor* effect) = 0;
    virtual AAX::Result SetManufacturerName(const char* name) = 0;
    virtual AAX::Result AddPackageName(const char* name) = 0;
    virtual AAX::Result SetPackageVersion(uint32_t version) = 0;

protected:
    ~AAX_ICollection() = default;
};
