/*
 * Makes one object act as a host's VST3 component, audio processor, edit controller, MIDI mapping,
 * unit info, info listener and process-context-requirements provider. Seven constant C function
 * tables forward host calls to virtual methods. They refuse null pointers, convert C structs to
 * and from Bus, ParameterInfo, UnitInfo and stream wrappers, and turn anything thrown into a
 * fallback result. The object keeps buses, parameters, units, program lists and the selected unit,
 * plus references to the host context, the component handler and an optional second handler.
 * initialize takes the context, terminate clears everything and releases those references, and the
 * outgoing helpers call the stored handler or return kFalse when there is none.
 */
#include "VST3SingleComponentEffect.h"

#include "VST3Interfaces.h"
#include "VST3Strings.h"

#include <algorithm>
#include <utility>

namespace VST3
{
namespace
{
using Effect = SingleComponentEffect;

// Every table entry uses this to get from the face pointer the host passes back to the effect.
Effect* effectOf(void* self)
{
  return abi::ownerOf<Effect>(self);
}

// Runs a call that returns a result code, with kInternalError for anything
// thrown.
template <class F>
v3_result call(F&& f) noexcept
{
  return abi::guarded<v3_result>(kInternalError, std::forward<F>(f));
}

// The longest text a host may pass without a length (typed parameter text).
constexpr size_t kMaxTypedText = 1024;

// ---- plug-in base, shared by the component's and the controller's tables ----

constexpr void fillPluginBase(v3_plugin_base& v)
{
  // Both the component table and the controller table share these two entries. A host that
  // initializes through both interfaces reaches the same object, and the second call is refused by
  // the initialised flag.
  v.initialize = [](void* self, v3_funknown** context) -> v3_result {
    return call([&] { return effectOf(self)->initialize(context); });
  };
  v.terminate = [](void* self) -> v3_result { return call([&] { return effectOf(self)->terminate(); }); };
}

// ---- IComponent ----

constexpr v3_component_cpp makeComponentVtable()
{
  v3_component_cpp v{};
  abi::fillUnknown<Effect>(v);
  fillPluginBase(v.base);
  v.comp.get_controller_class_id = [](void* self, v3_tuid classId) -> v3_result {
    // A null class ID buffer is refused before the virtual method can write into it.
    if (!classId)
      return kInvalidArgument;
    return call([&] { return effectOf(self)->getControllerClassId(classId); });
  };
  v.comp.set_io_mode = [](void* self, int32_t mode) -> v3_result {
    return call([&] { return effectOf(self)->setIoMode(mode); });
  };
  v.comp.get_bus_count = [](void* self, int32_t type, int32_t direction) -> int32_t {
    // If getBusCount throws, the host is told there are 0 buses.
    return abi::guarded<int32_t>(0, [&] { return effectOf(self)->getBusCount(type, direction); });
  };
  v.comp.get_bus_info = [](void* self, int32_t type, int32_t direction, int32_t index,
                           v3_bus_info* info) -> v3_result {
    if (!info)
      return kInvalidArgument;
    return call([&] {
      // The Bus is filled by the virtual method and copied field by field into the host's struct.
      // The host struct is touched only on kOk, and the name is copied within kString128Size code
      // units.
      Bus bus;
      const v3_result result = effectOf(self)->getBusInfo(type, direction, index, bus);
      if (result != kOk)
        return result;
      info->media_type = bus.mediaType;
      info->direction = bus.direction;
      info->channel_count = bus.getChannelCount();
      copyUTF16(bus.name, info->bus_name, kString128Size);
      info->bus_type = bus.busType;
      info->flags = bus.flags;
      return result;
    });
  };
  v.comp.get_routing_info = [](void* self, v3_routing_info* input, v3_routing_info* output) -> v3_result {
    // Both routing structs must be present, because the virtual method takes them by reference.
    if (!input || !output)
      return kInvalidArgument;
    return call([&] { return effectOf(self)->getRoutingInfo(*input, *output); });
  };
  v.comp.activate_bus = [](void* self, int32_t type, int32_t direction, int32_t index, v3_bool state) -> v3_result {
    return call([&] { return effectOf(self)->activateBus(type, direction, index, state != 0); });
  };
  v.comp.set_active = [](void* self, v3_bool state) -> v3_result {
    return call([&] { return effectOf(self)->setActive(state != 0); });
  };
  v.comp.set_state = [](void* self, v3_bstream** stream) -> v3_result {
    if (!stream)
      return kInvalidArgument;
    return call([&] {
      // The Stream wraps the host's stream only for the duration of this one call.
      Stream s(stream);
      return effectOf(self)->setState(s);
    });
  };
  v.comp.get_state = [](void* self, v3_bstream** stream) -> v3_result {
    if (!stream)
      return kInvalidArgument;
    return call([&] {
      Stream s(stream);
      return effectOf(self)->getState(s);
    });
  };
  return v;
}

// ---- IAudioProcessor ----

constexpr v3_audio_processor_cpp makeProcessorVtable()
{
  v3_audio_processor_cpp v{};
  abi::fillUnknown<Effect>(v);
  v.proc.set_bus_arrangements = [](void* self, v3_speaker_arrangement* inputs, int32_t numInputs,
                                   v3_speaker_arrangement* outputs, int32_t numOutputs) -> v3_result {
    // Negative counts are refused, and so are null arrays with a nonzero count. A null array with
    // a count of 0 is accepted. Counts are therefore never negative by the time setBusArrangements
    // casts them to size_t.
    if (numInputs < 0 || numOutputs < 0 || (numInputs > 0 && !inputs) || (numOutputs > 0 && !outputs))
      return kInvalidArgument;
    return call([&] { return effectOf(self)->setBusArrangements(inputs, numInputs, outputs, numOutputs); });
  };
  v.proc.get_bus_arrangement = [](void* self, int32_t direction, int32_t index,
                                  v3_speaker_arrangement* arrangement) -> v3_result {
    if (!arrangement)
      return kInvalidArgument;
    return call([&] { return effectOf(self)->getBusArrangement(direction, index, *arrangement); });
  };
  v.proc.can_process_sample_size = [](void* self, int32_t size) -> v3_result {
    return call([&] { return effectOf(self)->canProcessSampleSize(size); });
  };
  v.proc.get_latency_samples = [](void* self) -> uint32_t {
    return abi::guarded<uint32_t>(0, [&] { return effectOf(self)->getLatencySamples(); });
  };
  v.proc.setup_processing = [](void* self, v3_process_setup* setup) -> v3_result {
    if (!setup)
      return kInvalidArgument;
    return call([&] {
      // Only these four fields of the host's setup are copied into the ProcessSetup passed to
      // setupProcessing.
      ProcessSetup copy;
      copy.processMode = setup->process_mode;
      copy.symbolicSampleSize = setup->symbolic_sample_size;
      copy.maxSamplesPerBlock = setup->max_block_size;
      copy.sampleRate = setup->sample_rate;
      return effectOf(self)->setupProcessing(copy);
    });
  };
  v.proc.set_processing = [](void* self, v3_bool state) -> v3_result {
    return call([&] { return effectOf(self)->setProcessing(state != 0); });
  };
  v.proc.process = [](void* self, v3_process_data* data) -> v3_result {
    if (!data)
      return kInvalidArgument;
    return call([&] { return effectOf(self)->process(*data); });
  };
  v.proc.get_tail_samples = [](void* self) -> uint32_t {
    return abi::guarded<uint32_t>(0, [&] { return effectOf(self)->getTailSamples(); });
  };
  return v;
}

// ---- IEditController ----

constexpr v3_edit_controller_cpp makeControllerVtable()
{
  v3_edit_controller_cpp v{};
  abi::fillUnknown<Effect>(v);
  fillPluginBase(v.base);
  v.ctrl.set_component_state = [](void* self, v3_bstream** stream) -> v3_result {
    if (!stream)
      return kInvalidArgument;
    return call([&] {
      Stream s(stream);
      return effectOf(self)->setComponentState(s);
    });
  };
  v.ctrl.set_state = [](void* self, v3_bstream** stream) -> v3_result {
    if (!stream)
      return kInvalidArgument;
    return call([&] {
      Stream s(stream);
      return effectOf(self)->setEditorState(s);
    });
  };
  v.ctrl.get_state = [](void* self, v3_bstream** stream) -> v3_result {
    if (!stream)
      return kInvalidArgument;
    return call([&] {
      Stream s(stream);
      return effectOf(self)->getEditorState(s);
    });
  };
  v.ctrl.get_parameter_count = [](void* self) -> int32_t {
    return abi::guarded<int32_t>(0, [&] { return effectOf(self)->getParameterCount(); });
  };
  v.ctrl.get_parameter_info = [](void* self, int32_t index, v3_param_info* info) -> v3_result {
    if (!info)
      return kInvalidArgument;
    return call([&] {
      // The ParameterInfo is copied from the parameter and converted here. The three texts are
      // copied within the 128-unit host buffers.
      ParameterInfo p;
      const v3_result result = effectOf(self)->getParameterInfo(index, p);
      if (result != kOk)
        return result;
      info->param_id = p.id;
      copyUTF16(p.title, info->title, kString128Size);
      copyUTF16(p.shortTitle, info->short_title, kString128Size);
      copyUTF16(p.units, info->units, kString128Size);
      info->step_count = p.stepCount;
      info->default_normalised_value = p.defaultNormalizedValue;
      info->unit_id = p.unitId;
      info->flags = p.flags;
      return result;
    });
  };
  v.ctrl.get_parameter_string_for_value = [](void* self, v3_param_id id, double normalized,
                                             v3_str_128 output) -> v3_result {
    if (!output)
      return kInvalidArgument;
    return call([&] {
      std::u16string text;
      const v3_result result = effectOf(self)->getParamStringByValue(id, normalized, text);
      // On failure an empty string is written, so the host buffer never keeps text from an earlier
      // call.
      copyUTF16(result == kOk ? std::u16string_view(text) : std::u16string_view(), output, kString128Size);
      return result;
    });
  };
  v.ctrl.get_parameter_value_for_string = [](void* self, v3_param_id id, int16_t* input,
                                             double* output) -> v3_result {
    if (!input || !output)
      return kInvalidArgument;
    // The host passes the typed text with no length, so fromUTF16 is given kMaxTypedText as the
    // most code units it may read.
    return call([&] { return effectOf(self)->getParamValueByString(id, fromUTF16(input, kMaxTypedText), *output); });
  };
  v.ctrl.normalised_parameter_to_plain = [](void* self, v3_param_id id, double normalized) -> double {
    // The conversion entries return a double and have no result code, so anything thrown yields 0.
    return abi::guarded<double>(0, [&] { return effectOf(self)->normalizedParamToPlain(id, normalized); });
  };
  v.ctrl.plain_parameter_to_normalised = [](void* self, v3_param_id id, double plain) -> double {
    return abi::guarded<double>(0, [&] { return effectOf(self)->plainParamToNormalized(id, plain); });
  };
  v.ctrl.get_parameter_normalised = [](void* self, v3_param_id id) -> double {
    return abi::guarded<double>(0, [&] { return effectOf(self)->getParamNormalized(id); });
  };
  v.ctrl.set_parameter_normalised = [](void* self, v3_param_id id, double normalized) -> v3_result {
    return call([&] { return effectOf(self)->setParamNormalized(id, normalized); });
  };
  v.ctrl.set_component_handler = [](void* self, v3_component_handler** handler) -> v3_result {
    return call([&] { return effectOf(self)->setComponentHandler(handler); });
  };
  v.ctrl.create_view = [](void* self, const char* name) -> v3_plugin_view** {
    // With no view name, no view is created and the host gets null.
    if (!name)
      return nullptr;
    return abi::guarded<v3_plugin_view**>(nullptr, [&] { return effectOf(self)->createView(name); });
  };
  return v;
}

// ---- IMidiMapping ----

constexpr v3_midi_mapping_cpp makeMidiMappingVtable()
{
  v3_midi_mapping_cpp v{};
  abi::fillUnknown<Effect>(v);
  v.map.get_midi_controller_assignment = [](void* self, int32_t bus, int16_t channel, int16_t controller,
                                            v3_param_id* id) -> v3_result {
    if (!id)
      return kInvalidArgument;
    return call([&] { return effectOf(self)->getMidiControllerAssignment(bus, channel, controller, *id); });
  };
  return v;
}

// ---- IUnitInfo ----

constexpr v3_unit_information_cpp makeUnitInfoVtable()
{
  v3_unit_information_cpp v{};
  abi::fillUnknown<Effect>(v);
  v.unit.get_unit_count = [](void* self) -> int32_t {
    return abi::guarded<int32_t>(0, [&] { return effectOf(self)->getUnitCount(); });
  };
  v.unit.get_unit_info = [](void* self, int32_t index, v3_unit_info* info) -> v3_result {
    if (!info)
      return kInvalidArgument;
    return call([&] {
      UnitInfo u;
      const v3_result result = effectOf(self)->getUnitInfo(index, u);
      if (result != kOk)
        return result;
      info->id = u.id;
      info->parent_unit_id = u.parentUnitId;
      copyUTF16(u.name, info->name, kString128Size);
      info->program_list_id = u.programListId;
      return result;
    });
  };
  v.unit.get_program_list_count = [](void* self) -> int32_t {
    return abi::guarded<int32_t>(0, [&] { return effectOf(self)->getProgramListCount(); });
  };
  v.unit.get_program_list_info = [](void* self, int32_t index, v3_program_list_info* info) -> v3_result {
    if (!info)
      return kInvalidArgument;
    return call([&] {
      ProgramListInfo p;
      const v3_result result = effectOf(self)->getProgramListInfo(index, p);
      if (result != kOk)
        return result;
      info->id = p.id;
      copyUTF16(p.name, info->name, kString128Size);
      info->programCount = p.programCount;
      return result;
    });
  };
  v.unit.get_program_name = [](void* self, int32_t listId, int32_t index, v3_str_128 name) -> v3_result {
    if (!name)
      return kInvalidArgument;
    return call([&] {
      std::u16string text;
      const v3_result result = effectOf(self)->getProgramName(listId, index, text);
      copyUTF16(result == kOk ? std::u16string_view(text) : std::u16string_view(), name, kString128Size);
      return result;
    });
  };
  v.unit.get_program_info = [](void* self, int32_t listId, int32_t index, const char* attributeId,
                               v3_str_128 value) -> v3_result {
    if (!attributeId || !value)
      return kInvalidArgument;
    return call([&] {
      std::u16string text;
      const v3_result result = effectOf(self)->getProgramInfo(listId, index, attributeId, text);
      copyUTF16(result == kOk ? std::u16string_view(text) : std::u16string_view(), value, kString128Size);
      return result;
    });
  };
  v.unit.has_program_pitch_names = [](void* self, int32_t listId, int32_t index) -> v3_result {
    return call([&] { return effectOf(self)->hasProgramPitchNames(listId, index); });
  };
  v.unit.get_program_pitch_name = [](void* self, int32_t listId, int32_t index, int16_t pitch,
                                     v3_str_128 name) -> v3_result {
    if (!name)
      return kInvalidArgument;
    return call([&] {
      std::u16string text;
      const v3_result result = effectOf(self)->getProgramPitchName(listId, index, pitch, text);
      copyUTF16(result == kOk ? std::u16string_view(text) : std::u16string_view(), name, kString128Size);
      return result;
    });
  };
  v.unit.get_selected_unit = [](void* self) -> int32_t {
    // If getSelectedUnit throws, the root unit is reported.
    return abi::guarded<int32_t>(kRootUnitId, [&] { return effectOf(self)->getSelectedUnit(); });
  };
  v.unit.select_unit = [](void* self, int32_t id) -> v3_result {
    return call([&] { return effectOf(self)->selectUnit(id); });
  };
  v.unit.get_unit_by_bus = [](void* self, int32_t type, int32_t direction, int32_t busIndex, int32_t channel,
                              int32_t* unitId) -> v3_result {
    if (!unitId)
      return kInvalidArgument;
    return call([&] { return effectOf(self)->getUnitByBus(type, direction, busIndex, channel, *unitId); });
  };
  v.unit.set_unit_program_data = [](void* self, int32_t listOrUnitId, int32_t programIndex,
                                    v3_bstream** data) -> v3_result {
    if (!data)
      return kInvalidArgument;
    return call([&] {
      Stream s(data);
      return effectOf(self)->setUnitProgramData(listOrUnitId, programIndex, s);
    });
  };
  return v;
}

// ---- IInfoListener ----

constexpr abi::info_listener_cpp makeInfoListenerVtable()
{
  abi::info_listener_cpp v{};
  abi::fillUnknown<Effect>(v);
  v.listener.set_channel_context_infos = [](void* self, v3_attribute_list** list) -> v3_result {
    // A missing list returns kFalse rather than kInvalidArgument.
    if (!list)
      return kFalse;
    return call([&] {
      AttributeList attributes(list);
      return effectOf(self)->setChannelContextInfos(attributes);
    });
  };
  return v;
}

constexpr v3_process_context_requirements_cpp makeContextRequirementsVtable()
{
  v3_process_context_requirements_cpp v{};
  abi::fillUnknown<Effect>(v);
  v.req.get_process_context_requirements = [](void* self) -> uint32_t {
    return abi::guarded<uint32_t>(0u, [&] { return effectOf(self)->getProcessContextRequirements(); });
  };
  return v;
}

// The tables are constants shared by every effect. Only the faces differ per object.
constexpr v3_component_cpp kComponentVtable = makeComponentVtable();
constexpr v3_audio_processor_cpp kProcessorVtable = makeProcessorVtable();
constexpr v3_edit_controller_cpp kControllerVtable = makeControllerVtable();
constexpr v3_midi_mapping_cpp kMidiMappingVtable = makeMidiMappingVtable();
constexpr v3_unit_information_cpp kUnitInfoVtable = makeUnitInfoVtable();
constexpr abi::info_listener_cpp kInfoListenerVtable = makeInfoListenerVtable();
constexpr v3_process_context_requirements_cpp kContextRequirementsVtable = makeContextRequirementsVtable();
} // namespace

// Each face pairs its table with this, so each interface the host queries leads back to this
// object.
SingleComponentEffect::SingleComponentEffect()
    : componentFace{&kComponentVtable, this}, processorFace{&kProcessorVtable, this},
      controllerFace{&kControllerVtable, this}, midiMappingFace{&kMidiMappingVtable, this},
      unitInfoFace{&kUnitInfoVtable, this}, infoListenerFace{&kInfoListenerVtable, this},
      contextRequirementsFace{&kContextRequirementsVtable, this}
{
}

SingleComponentEffect::~SingleComponentEffect()
{
  // Host references are released here in case terminate never ran. After terminate the pointers
  // are already null, so this does nothing.
  releaseHostObjects();
}

v3_funknown** SingleComponentEffect::asUnknown()
{
  // The component face is the object's identity, the same pointer queryInterface returns for
  // FUnknown.
  return reinterpret_cast<v3_funknown**>(&componentFace);
}

int32_t SingleComponentEffect::queryInterface(const uint8_t* iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  // FUnknown, IPluginBase and IComponent all resolve to componentFace. A host asking for
  // IPluginBase therefore gets the component table, whose initialize and terminate are the shared
  // entries.
  if (abi::sameId(iid, v3_funknown_iid) || abi::sameId(iid, v3_plugin_base_iid) ||
      abi::sameId(iid, v3_component_iid))
    return answer(&componentFace, obj);
  if (abi::sameId(iid, v3_audio_processor_iid))
    return answer(&processorFace, obj);
  if (abi::sameId(iid, v3_edit_controller_iid))
    return answer(&controllerFace, obj);
  if (abi::sameId(iid, v3_midi_mapping_iid))
    return answer(&midiMappingFace, obj);
  if (abi::sameId(iid, v3_unit_information_iid))
    return answer(&unitInfoFace, obj);
  if (abi::sameId(iid, abi::info_listener_iid))
    return answer(&infoListenerFace, obj);
  if (abi::sameId(iid, v3_process_context_requirements_iid))
    return answer(&contextRequirementsFace, obj);
  return FObject::queryInterface(iid, obj);
}

// ---- plug-in base ----

int32_t SingleComponentEffect::initialize(v3_funknown** context)
{
  // A second initialize is refused, and the context already held is kept.
  if (initialised)
    return kFalse;
  initialised = true;
  hostContext = context;
  // A null context is accepted. A reference is taken only on a non-null one.
  if (hostContext)
    abi::addRefHost(hostContext);
  return kOk;
}

int32_t SingleComponentEffect::terminate()
{
  // Buses, parameters, units and program lists are dropped before the host references are
  // released. Clearing initialised last lets a later initialize start again from empty.
  removeAudioBusses();
  removeEventBusses();
  parameters.removeAll();
  units.clear();
  programLists.clear();
  selectedUnit = kRootUnitId;
  releaseHostObjects();
  initialised = false;
  return kOk;
}

void SingleComponentEffect::releaseHostObjects()
{
  // The second handler holds its own reference from queryHost, so it is released separately from
  // the first.
  if (componentHandler2)
    abi::releaseHost(componentHandler2);
  if (componentHandler)
    abi::releaseHost(componentHandler);
  if (hostContext)
    abi::releaseHost(hostContext);
  // The pointers are nulled after release, so a second call, such as the destructor after
  // terminate, releases nothing twice.
  componentHandler2 = nullptr;
  componentHandler = nullptr;
  hostContext = nullptr;
}

// ---- IComponent ----

int32_t SingleComponentEffect::getControllerClassId(uint8_t*)
{
  return kNotImplemented;
}

int32_t SingleComponentEffect::setIoMode(int32_t)
{
  return kNotImplemented;
}

int32_t SingleComponentEffect::getBusCount(int32_t type, int32_t direction)
{
  const BusList* list = getBusList(type, direction);
  // An unknown media type or direction counts as 0 buses.
  return list ? static_cast<int32_t>(list->size()) : 0;
}

int32_t SingleComponentEffect::getBusInfo(int32_t type, int32_t direction, int32_t index, Bus& bus)
{
  const Bus* found = getBus(type, direction, index);
  // An index out of range gives kInvalidArgument and leaves bus unchanged.
  if (!found)
    return kInvalidArgument;
  bus = *found;
  return kOk;
}

int32_t SingleComponentEffect::getRoutingInfo(v3_routing_info&, v3_routing_info&)
{
  return kNotImplemented;
}

int32_t SingleComponentEffect::activateBus(int32_t type, int32_t direction, int32_t index, bool state)
{
  Bus* bus = getBus(type, direction, index);
  if (!bus)
    return kInvalidArgument;
  // Only the bus's active flag changes.
  bus->active = state;
  return kOk;
}

int32_t SingleComponentEffect::setActive(bool)
{
  return kOk;
}

int32_t SingleComponentEffect::setState(Stream&)
{
  return kNotImplemented;
}

int32_t SingleComponentEffect::getState(Stream&)
{
  return kNotImplemented;
}

// ---- IAudioProcessor ----

int32_t SingleComponentEffect::setBusArrangements(const SpeakerArrangement* inputs, int32_t numInputs,
                                                  const SpeakerArrangement* outputs, int32_t numOutputs)
{
  // The host may send fewer arrangements than there are buses, but never more. For example, with 2
  // input buses and 1 input arrangement, bus 0 is updated and bus 1 keeps its arrangement. With 3
  // input arrangements, nothing changes and kFalse is returned.
  if (size_t(numInputs) > audioInputs.size() || size_t(numOutputs) > audioOutputs.size())
    return kFalse;
  for (int32_t i = 0; i < numInputs; ++i)
    audioInputs[size_t(i)].arrangement = inputs[i];
  for (int32_t i = 0; i < numOutputs; ++i)
    audioOutputs[size_t(i)].arrangement = outputs[i];
  return kTrue;
}

int32_t SingleComponentEffect::getBusArrangement(int32_t direction, int32_t index, SpeakerArrangement& arrangement)
{
  // Only audio buses have an arrangement. Event buses are never searched here.
  const Bus* bus = getBus(kAudio, direction, index);
  if (!bus)
    return kInvalidArgument;
  arrangement = bus->arrangement;
  return kOk;
}

int32_t SingleComponentEffect::canProcessSampleSize(int32_t symbolicSampleSize)
{
  // Only 32-bit samples are accepted by the base class.
  return symbolicSampleSize == kSample32 ? kTrue : kFalse;
}

uint32_t SingleComponentEffect::getLatencySamples()
{
  return 0;
}

int32_t SingleComponentEffect::setupProcessing(const ProcessSetup& setup)
{
  // The whole setup is stored as given, for later processing to read.
  processSetup = setup;
  return kOk;
}

int32_t SingleComponentEffect::setProcessing(bool)
{
  return kOk;
}

int32_t SingleComponentEffect::process(v3_process_data&)
{
  return kOk;
}

uint32_t SingleComponentEffect::getProcessContextRequirements()
{
  return 0;
}

uint32_t SingleComponentEffect::getTailSamples()
{
  return 0;
}

// ---- IEditController ----

int32_t SingleComponentEffect::setComponentState(Stream&)
{
  return kOk;
}

int32_t SingleComponentEffect::setEditorState(Stream&)
{
  return kOk;
}

int32_t SingleComponentEffect::getEditorState(Stream&)
{
  return kOk;
}

int32_t SingleComponentEffect::getParameterCount()
{
  return parameters.getParameterCount();
}

int32_t SingleComponentEffect::getParameterInfo(int32_t index, ParameterInfo& info)
{
  const Parameter* parameter = parameters.getParameterByIndex(index);
  // An index out of range gives kFalse, and info is left unchanged.
  if (!parameter)
    return kFalse;
  info = parameter->getInfo();
  return kOk;
}

int32_t SingleComponentEffect::getParamStringByValue(uint32_t id, double normalized, std::u16string& text)
{
  const Parameter* parameter = parameters.getParameter(id);
  if (!parameter)
    return kFalse;
  parameter->toString(normalized, text);
  return kOk;
}

int32_t SingleComponentEffect::getParamValueByString(uint32_t id, std::u16string_view text, double& normalized)
{
  const Parameter* parameter = parameters.getParameter(id);
  if (!parameter)
    return kFalse;
  // A known parameter gives kTrue or kFalse depending on whether its fromString understood the
  // text.
  return parameter->fromString(text, normalized) ? kTrue : kFalse;
}

double SingleComponentEffect::normalizedParamToPlain(uint32_t id, double normalized)
{
  const Parameter* parameter = parameters.getParameter(id);
  // An unknown ID returns the input unchanged, as if plain and normalised were the same.
  return parameter ? parameter->toPlain(normalized) : normalized;
}

double SingleComponentEffect::plainParamToNormalized(uint32_t id, double plain)
{
  const Parameter* parameter = parameters.getParameter(id);
  return parameter ? parameter->toNormalized(plain) : plain;
}

double SingleComponentEffect::getParamNormalized(uint32_t id)
{
  const Parameter* parameter = parameters.getParameter(id);
  // An unknown ID reads as 0.
  return parameter ? parameter->getNormalized() : 0;
}

int32_t SingleComponentEffect::setParamNormalized(uint32_t id, double normalized)
{
  Parameter* parameter = parameters.getParameter(id);
  if (!parameter)
    return kFalse;
  // kTrue is returned whether or not setNormalized changed the value, including when it refuses
  // NaN.
  parameter->setNormalized(normalized);
  return kTrue;
}

int32_t SingleComponentEffect::setComponentHandler(v3_component_handler** handler)
{
  // Setting the same handler again returns early. The references and any second handler already
  // held stay as they are.
  if (handler == componentHandler)
    return kTrue;
  // References to the old handlers are released before the new handler is stored.
  if (componentHandler2)
    abi::releaseHost(componentHandler2);
  if (componentHandler)
    abi::releaseHost(componentHandler);
  componentHandler = handler;
  componentHandler2 = nullptr;
  if (handler)
  {
    // This reference belongs to the effect and is released in releaseHostObjects or on the next
    // handler change.
    abi::addRefHost(handler);
    void* second = nullptr;
    // The second handler is optional. When the host offers none, componentHandler2 stays null and
    // the group edit helpers return kFalse. When it is offered, the reference from the query is
    // kept.
    if (abi::queryHost(handler, v3_component_handler2_iid, &second) == kOk && second)
      componentHandler2 = static_cast<v3_funknown**>(second);
  }
  return kTrue;
}

v3_plugin_view** SingleComponentEffect::createView(const char*)
{
  return nullptr;
}

// ---- IMidiMapping ----

int32_t SingleComponentEffect::getMidiControllerAssignment(int32_t, int16_t, int16_t, uint32_t&)
{
  return kFalse;
}

// ---- IUnitInfo ----

int32_t SingleComponentEffect::getUnitCount()
{
  return static_cast<int32_t>(units.size());
}

int32_t SingleComponentEffect::getUnitInfo(int32_t index, UnitInfo& info)
{
  // Negative indices fail the first test; indices past the end fail the second.
  if (index < 0 || size_t(index) >= units.size())
    return kFalse;
  info = units[size_t(index)]->getInfo();
  return kOk;
}

int32_t SingleComponentEffect::getProgramListCount()
{
  return static_cast<int32_t>(programLists.size());
}

int32_t SingleComponentEffect::getProgramListInfo(int32_t index, ProgramListInfo& info)
{
  if (index < 0 || size_t(index) >= programLists.size())
    return kFalse;
  info = programLists[size_t(index)]->getInfo();
  return kOk;
}

int32_t SingleComponentEffect::getProgramName(int32_t listId, int32_t index, std::u16string& name)
{
  const ProgramList* list = getProgramList(listId);
  // kFalse covers both an unknown list ID and a program the list cannot name.
  return list && list->getProgramName(index, name) ? kOk : kFalse;
}

int32_t SingleComponentEffect::getProgramInfo(int32_t listId, int32_t index, const char* attributeId,
                                              std::u16string& value)
{
  const ProgramList* list = getProgramList(listId);
  return list && list->getProgramInfo(index, attributeId, value) ? kOk : kFalse;
}

int32_t SingleComponentEffect::hasProgramPitchNames(int32_t listId, int32_t index)
{
  const ProgramList* list = getProgramList(listId);
  return list && list->hasPitchNames(index) ? kTrue : kFalse;
}

int32_t SingleComponentEffect::getProgramPitchName(int32_t listId, int32_t index, int16_t pitch,
                                                   std::u16string& name)
{
  const ProgramList* list = getProgramList(listId);
  return list && list->getPitchName(index, pitch, name) ? kOk : kFalse;
}

int32_t SingleComponentEffect::getSelectedUnit()
{
  return selectedUnit;
}

int32_t SingleComponentEffect::selectUnit(int32_t id)
{
  // Any ID is stored as given; it is not checked against the units added.
  selectedUnit = id;
  return kOk;
}

int32_t SingleComponentEffect::getUnitByBus(int32_t, int32_t, int32_t, int32_t, int32_t&)
{
  return kFalse;
}

int32_t SingleComponentEffect::setUnitProgramData(int32_t, int32_t, Stream&)
{
  return kNotImplemented;
}

// ---- IInfoListener ----

int32_t SingleComponentEffect::setChannelContextInfos(AttributeList&)
{
  return kOk;
}

// ---- Buses ----

namespace
{
Bus makeBus(std::u16string_view name, int32_t type, int32_t direction, int32_t busType, uint32_t flags)
{
  Bus bus;
  bus.name = name;
  bus.mediaType = type;
  bus.direction = direction;
  bus.busType = busType;
  bus.flags = flags;
  // A bus starts active only when its flags include kDefaultActive.
  bus.active = (flags & kDefaultActive) != 0;
  return bus;
}
} // namespace

Bus& SingleComponentEffect::addAudioInput(std::u16string_view name, SpeakerArrangement arrangement, int32_t busType,
                                          uint32_t flags)
{
  // The returned reference points into the vector, so a later add to the same list can invalidate
  // it.
  Bus& bus = audioInputs.emplace_back(makeBus(name, kAudio, kInput, busType, flags));
  bus.arrangement = arrangement;
  return bus;
}

Bus& SingleComponentEffect::addAudioOutput(std::u16string_view name, SpeakerArrangement arrangement,
                                           int32_t busType, uint32_t flags)
{
  Bus& bus = audioOutputs.emplace_back(makeBus(name, kAudio, kOutput, busType, flags));
  bus.arrangement = arrangement;
  return bus;
}

Bus& SingleComponentEffect::addEventInput(std::u16string_view name, int32_t channels, int32_t busType,
                                          uint32_t flags)
{
  Bus& bus = eventInputs.emplace_back(makeBus(name, kEvent, kInput, busType, flags));
  bus.eventChannels = channels;
  return bus;
}

Bus& SingleComponentEffect::addEventOutput(std::u16string_view name, int32_t channels, int32_t busType,
                                           uint32_t flags)
{
  Bus& bus = eventOutputs.emplace_back(makeBus(name, kEvent, kOutput, busType, flags));
  bus.eventChannels = channels;
  return bus;
}

void SingleComponentEffect::removeAudioBusses()
{
  audioInputs.clear();
  audioOutputs.clear();
}

void SingleComponentEffect::removeEventBusses()
{
  eventInputs.clear();
  eventOutputs.clear();
}

BusList* SingleComponentEffect::getBusList(int32_t type, int32_t direction)
{
  // A known media type with an unknown direction also gives null.
  if (type == kAudio)
    return direction == kInput ? &audioInputs : direction == kOutput ? &audioOutputs : nullptr;
  if (type == kEvent)
    return direction == kInput ? &eventInputs : direction == kOutput ? &eventOutputs : nullptr;
  return nullptr;
}

Bus* SingleComponentEffect::getBus(int32_t type, int32_t direction, int32_t index)
{
  BusList* list = getBusList(type, direction);
  // Negative or too-large indices give null, so callers only have to check for null.
  if (!list || index < 0 || size_t(index) >= list->size())
    return nullptr;
  return &(*list)[size_t(index)];
}

// ---- Units and program lists ----

Unit* SingleComponentEffect::addUnit(std::unique_ptr<Unit> unit)
{
  // A null unit is not stored, and null is returned.
  if (!unit)
    return nullptr;
  units.push_back(std::move(unit));
  return units.back().get();
}

Unit* SingleComponentEffect::addUnit(const UnitInfo& info)
{
  return addUnit(std::make_unique<Unit>(info));
}

ProgramList* SingleComponentEffect::addProgramList(std::unique_ptr<ProgramList> list)
{
  // A list whose ID is already present is refused with null. The unique_ptr argument still goes
  // out of scope, so the new list is destroyed.
  if (!list || getProgramList(list->getId()))
    return nullptr;
  programLists.push_back(std::move(list));
  return programLists.back().get();
}

ProgramList* SingleComponentEffect::getProgramList(int32_t id) const
{
  // The search is linear, and the first list with a matching ID is returned.
  for (const auto& list : programLists)
    if (list->getId() == id)
      return list.get();
  return nullptr;
}

// ---- The host ----

bool SingleComponentEffect::getHostApplicationName(std::string& name) const
{
  if (!hostContext)
    return false;
  void* found = nullptr;
  // The query returns a reference of its own, which is released right after get_name.
  if (abi::queryHost(hostContext, v3_host_application_iid, &found) != kOk || !found)
    return false;
  auto** application = static_cast<v3_host_application**>(found);
  // The buffer is zeroed, so any code units the host does not write read as 0.
  int16_t text[kString128Size] = {};
  const v3_result result = abi::vtableOf<v3_host_application_cpp>(application)->app.get_name(application, text);
  abi::releaseHost(application);
  if (result != kOk)
    return false;
  name = toUTF8(fromUTF16(text, kString128Size));
  return true;
}

// ---- The component handler ----

int32_t SingleComponentEffect::beginEdit(uint32_t id)
{
  // Without a component handler, the edit is not reported and kFalse is returned. Under the VST3
  // protocol, performEdit calls belong between beginEdit and endEdit for the same ID.
  if (!componentHandler)
    return kFalse;
  return abi::vtableOf<abi::component_handler_cpp>(componentHandler)->handler.begin_edit(componentHandler, id);
}

int32_t SingleComponentEffect::performEdit(uint32_t id, double normalized)
{
  if (!componentHandler)
    return kFalse;
  return abi::vtableOf<abi::component_handler_cpp>(componentHandler)
      ->handler.perform_edit(componentHandler, id, normalized);
}

int32_t SingleComponentEffect::endEdit(uint32_t id)
{
  if (!componentHandler)
    return kFalse;
  return abi::vtableOf<abi::component_handler_cpp>(componentHandler)->handler.end_edit(componentHandler, id);
}

int32_t SingleComponentEffect::restartComponent(int32_t flags)
{
  if (!componentHandler)
    return kFalse;
  return abi::vtableOf<abi::component_handler_cpp>(componentHandler)
      ->handler.restart_component(componentHandler, flags);
}

int32_t SingleComponentEffect::startGroupEdit()
{
  if (!componentHandler2)
    return kFalse;
  // Group edits go only through the second handler, which setComponentHandler found by query.
  return abi::vtableOf<abi::component_handler2_cpp>(componentHandler2)->handler2.start_group_edit(componentHandler2);
}

int32_t SingleComponentEffect::finishGroupEdit()
{
  if (!componentHandler2)
    return kFalse;
  return abi::vtableOf<abi::component_handler2_cpp>(componentHandler2)
      ->handler2.finish_group_edit(componentHandler2);
}

void* SingleComponentEffect::queryComponentHandler(const uint8_t* iid)
{
  void* found = nullptr;
  // A non-null result carries a reference from the query, which the caller has to release.
  // createContextMenu and notifyProgramListChange both do so.
  if (!componentHandler || abi::queryHost(componentHandler, iid, &found) != kOk)
    return nullptr;
  return found;
}

ContextMenu SingleComponentEffect::createContextMenu(v3_plugin_view** view, const uint32_t* paramId)
{
  // The third handler is queried on each call and is not kept between calls.
  auto** handler3 = static_cast<abi::component_handler3_cpp**>(queryComponentHandler(abi::component_handler3_iid));
  if (!handler3)
    return ContextMenu();
  abi::context_menu** menu = (*handler3)->handler3.create_context_menu(handler3, view, paramId);
  // The query's reference to the handler is released as soon as the menu pointer, which may be
  // null, has been obtained.
  abi::releaseHost(handler3);
  return ContextMenu(menu);
}

bool SingleComponentEffect::notifyProgramListChange(int32_t listId, int32_t programIndex)
{
  auto** handler = static_cast<abi::unit_handler_cpp**>(queryComponentHandler(abi::unit_handler_iid));
  if (!handler)
    return false;
  // Only kOk counts as done. The handler reference is released whatever the result.
  const bool done = (*handler)->unit.notify_program_list_change(handler, listId, programIndex) == kOk;
  abi::releaseHost(handler);
  return done;
}
} // namespace VST3
