// SingleComponentEffect's own behaviour as a host sees it: interfaces and
// reference counts, buses, parameters, units and program lists, the host
// context and the component handler.

#include "VST3SingleComponentEffect.h"
#include "host_fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// A COM-style object pointer points at a pointer to its function table; dereferencing once yields
// that table, cast to the interface's table type.
template <class Table, class T>
Table* tableOf(T** obj)
{
  // reinterpret_cast lets any face, whatever its declared type, be read as any table layout, such
  // as v3_funknown for the common first three slots.
  return *reinterpret_cast<Table**>(obj);
}

// A small instrument-like effect: one stereo output, MIDI in and out, a few
// parameters, two units and a program list.
class TestEffect : public VST3::SingleComponentEffect
{
public:
  // The flag, when given, lets a test observe the moment the last reference destroys the object.
  explicit TestEffect(bool* destroyed = nullptr) : destroyed(destroyed) {}
  // Runs only when the reference count reaches zero, so destroyed flips exactly at the final
  // unref.
  ~TestEffect() override
  {
    if (destroyed)
      *destroyed = true;
  }

  // Declares buses, units, a program list and parameters after the base initialisation; every Host
  // built in these tests goes through this path.
  int32_t initialize(v3_funknown** context) override
  {
    // The base must run first: when it refuses, returning at once adds no second set of buses or
    // parameters on top of an existing one.
    const int32_t result = SingleComponentEffect::initialize(context);
    if (result != VST3::kOk)
      return result;
    // The main stereo output; ReportsItsBusesAsDeclared reads it back as main and default active.
    addAudioOutput(u"Output", VST3::kSpeakerStereo);
    // Declared with the aux type and flags 0, so this bus starts inactive;
    // BusesStartAsTheirDefaultActiveFlagSaysAndFollowActivateBus relies on this.
    addAudioOutput(u"Aux", VST3::kSpeakerMono, VST3::kAux, 0);
    addEventInput(u"MIDI Input", 1);
    addEventOutput(u"MIDI Output", 1);

    // Unit 0 has parent -1 and owns program list 65537, the same ID the list below is created
    // with.
    addUnit(VST3::UnitInfo{0, -1, u"Root", 65537});
    // Unit 2 sits under unit 0 with no program list (-1); the Gate parameter below reports unit 2.
    addUnit(VST3::UnitInfo{2, 0, u"MIDI CCs", -1});

    auto list = std::make_unique<VST3::ProgramList>(u"Factory Presets", 65537);
    list->addProgram(u"Strings 1");
    list->addProgram(u"Strings 2");
    // Only program index 1 gets a pitch name, for pitch 36, so has_program_pitch_names answers
    // false for program 0 and true for program 1.
    list->setPitchName(1, 36, u"Kick");
    // The effect takes ownership of the list through the unique_ptr.
    addProgramList(std::move(list));

    // Volume has ID 7 and default 0.8 and is added first, so it is parameter index 0;
    // ParameterInfoFillsEveryFieldOfTheHostsRecord reads each of these fields back.
    VST3::ParameterInfo volume;
    volume.id = 7;
    volume.title = u"Volume";
    volume.shortTitle = u"Vol";
    volume.units = u"dB";
    volume.defaultNormalizedValue = 0.8;
    volume.unitId = 0;
    volume.flags = VST3::ParameterInfo::kCanAutomate;
    parameters.addParameter(volume);

    // Three strings give step count 2, and the host sees the list flag alongside can-automate; its
    // ID 3 is what the value and text tests use.
    auto mode = std::make_unique<VST3::StringListParameter>(u"Mode", 3);
    mode->appendString(u"Poly");
    mode->appendString(u"Mono");
    mode->appendString(u"GOD");
    parameters.addParameter(std::move(mode));
    // The host sees this parameter as ID 65538, step count 1, flags 0 and unit 2.
    parameters.addParameter(std::make_unique<VST3::Parameter>(u"Gate", 65538, u"", 0, 1, 0, 2));
    // Returns the base's success result, which the caller passes on to the host.
    return result;
  }

  using SingleComponentEffect::beginEdit;
  using SingleComponentEffect::createContextMenu;
  using SingleComponentEffect::endEdit;
  using SingleComponentEffect::finishGroupEdit;
  using SingleComponentEffect::getHostApplicationName;
  using SingleComponentEffect::getHostContext;
  using SingleComponentEffect::performEdit;
  using SingleComponentEffect::restartComponent;
  using SingleComponentEffect::startGroupEdit;

private:
  // Not owned and may be null; it is written only by the destructor.
  bool* destroyed;
};

// The host's view of one effect: its interfaces, fetched as a host fetches
// them.
struct Host
{
  // Owned by Host through the reference from new, which the destructor releases last.
  TestEffect* effect;
  v3_component** component;
  v3_audio_processor** processor;
  v3_edit_controller** controller;
  v3_unit_information** units;

  // Each query adds one reference to the effect, so after construction the count is 1 + 4. The
  // context, null by default, is passed straight to initialize.
  explicit Host(TestEffect* e, v3_funknown** context = nullptr) : effect(e)
  {
    auto** unknown = e->asUnknown();
    component = get<v3_component>(unknown, v3_component_iid);
    processor = get<v3_audio_processor>(unknown, v3_audio_processor_iid);
    controller = get<v3_edit_controller>(unknown, v3_edit_controller_iid);
    units = get<v3_unit_information>(unknown, v3_unit_information_iid);
    // Initialised through the component face; the controller face shares this one initialisation.
    EXPECT_EQ(c()->base.initialize(component, context), V3_OK);
  }
  // Terminate comes first, while all faces are still held, so the effect's host context and
  // handler are dropped before the references go.
  ~Host()
  {
    c()->base.terminate(component);
    for (auto** face : {reinterpret_cast<v3_funknown**>(component), reinterpret_cast<v3_funknown**>(processor),
                        reinterpret_cast<v3_funknown**>(controller), reinterpret_cast<v3_funknown**>(units)})
      tableOf<v3_funknown>(face)->unref(face);
    // Releases the reference from new; when nothing else holds the effect, this destroys it.
    effect->release();
  }

  // Queries one interface the way a host does and casts the returned face to that interface's
  // pointer type.
  template <class T>
  static T** get(v3_funknown** unknown, const v3_tuid iid)
  {
    void* face = nullptr;
    // A refused interface is reported as a test failure but still returns, with face left as the
    // call set it.
    EXPECT_EQ(tableOf<v3_funknown>(unknown)->query_interface(unknown, iid, &face), V3_OK);
    return static_cast<T**>(face);
  }

  // Table accessors for the four faces, so calls read like host calls:
  // host.c()->comp.get_bus_count(host.component, ...).
  v3_component_cpp* c() { return tableOf<v3_component_cpp>(component); }
  v3_audio_processor_cpp* p() { return tableOf<v3_audio_processor_cpp>(processor); }
  v3_edit_controller_cpp* e() { return tableOf<v3_edit_controller_cpp>(controller); }
  v3_unit_information_cpp* u() { return tableOf<v3_unit_information_cpp>(units); }
};

// Reads a host 128-unit text field; fromUTF16 is given the field's full length, so a missing
// terminator still stops at 128 units.
std::u16string text(const int16_t* field)
{
  return VST3::fromUTF16(field, 128);
}
} // namespace

// Checks query_interface, the reference counts it adds, and destruction on the last release.
TEST(Effect, AnswersEveryInterfaceWithOneReferenceEach)
{
  bool destroyed = false;
  auto* effect = new TestEffect(&destroyed);
  v3_funknown** unknown = effect->asUnknown();
  auto* table = tableOf<v3_funknown>(unknown);

  // Nine interface IDs; each successful query adds one reference on top of the one from new.
  const uint8_t* ids[] = {v3_funknown_iid,         v3_plugin_base_iid,     v3_component_iid,
                          v3_audio_processor_iid,  v3_edit_controller_iid, v3_midi_mapping_iid,
                          v3_unit_information_iid, VST3::abi::info_listener_iid,
                          v3_process_context_requirements_iid};
  std::vector<void*> faces;
  for (const uint8_t* id : ids)
  {
    void* face = nullptr;
    EXPECT_EQ(table->query_interface(unknown, id, &face), V3_OK);
    ASSERT_NE(face, nullptr);
    faces.push_back(face);
  }
  // 1 from new plus 9 queries is 10.
  EXPECT_EQ(effect->getRefCount(), 1u + std::size(ids));

  // FUnknown is the object's identity: the same face however it is asked.
  EXPECT_EQ(faces[0], unknown);
  // IPluginBase and IComponent answer with the very same pointer as FUnknown, so the object's
  // identity pointer is also its component face.
  EXPECT_EQ(faces[1], unknown);
  EXPECT_EQ(faces[2], unknown);
  // Each interface's own face answers queries for the others too.
  void* again = nullptr;
  // faces[4] is the edit controller's face, the fifth ID in the list.
  auto** controller = static_cast<v3_funknown**>(faces[4]);
  EXPECT_EQ(tableOf<v3_funknown>(controller)->query_interface(controller, v3_funknown_iid, &again), V3_OK);
  // The controller's own table leads back to the same identity pointer.
  EXPECT_EQ(again, unknown);
  // Drops the reference that the query through the controller just added.
  tableOf<v3_funknown>(controller)->unref(controller);

  // Interfaces the effect lacks are refused with a null answer.
  void* missing = reinterpret_cast<void*>(1);
  // missing starts non-null so that the assertion below proves the refusal actually writes null.
  EXPECT_EQ(table->query_interface(unknown, v3_plugin_view_iid, &missing), V3_NO_INTERFACE);
  EXPECT_EQ(missing, nullptr);

  // add_ref and release report the count; the last release destroys.
  EXPECT_EQ(table->ref(unknown), 2u + std::size(ids));
  // Undoes the ref above, returning to 10.
  EXPECT_EQ(table->unref(unknown), 1u + std::size(ids));
  // Drops the nine query references, leaving only the one from new.
  for (void* face : faces)
  {
    auto** f = static_cast<v3_funknown**>(face);
    tableOf<v3_funknown>(f)->unref(f);
  }
  // Still alive on its last reference.
  EXPECT_FALSE(destroyed);
  // The final unref reports 0 and runs the destructor that sets the flag.
  EXPECT_EQ(table->unref(unknown), 0u);
  EXPECT_TRUE(destroyed);
}

// Bus counts and info for each media type and direction, as the initialize override declared them.
TEST(Effect, ReportsItsBusesAsDeclared)
{
  Host host(new TestEffect);
  EXPECT_EQ(host.c()->comp.get_bus_count(host.component, V3_AUDIO, V3_INPUT), 0);
  EXPECT_EQ(host.c()->comp.get_bus_count(host.component, V3_AUDIO, V3_OUTPUT), 2);
  EXPECT_EQ(host.c()->comp.get_bus_count(host.component, V3_EVENT, V3_INPUT), 1);
  EXPECT_EQ(host.c()->comp.get_bus_count(host.component, V3_EVENT, V3_OUTPUT), 1);
  // An unknown media type gives a count of 0 rather than an error.
  EXPECT_EQ(host.c()->comp.get_bus_count(host.component, 7, V3_OUTPUT), 0);

  struct Expected
  {
    int32_t type, direction, index;
    std::u16string name;
    int32_t channels, busType;
    uint32_t flags;
  };
  // Aux is the only bus declared without the default-active flag, so its flags read 0.
  for (const Expected& x : {Expected{V3_AUDIO, V3_OUTPUT, 0, u"Output", 2, V3_MAIN, V3_DEFAULT_ACTIVE},
                            Expected{V3_AUDIO, V3_OUTPUT, 1, u"Aux", 1, V3_AUX, 0},
                            Expected{V3_EVENT, V3_INPUT, 0, u"MIDI Input", 1, V3_MAIN, V3_DEFAULT_ACTIVE},
                            Expected{V3_EVENT, V3_OUTPUT, 0, u"MIDI Output", 1, V3_MAIN, V3_DEFAULT_ACTIVE}})
  {
    v3_bus_info info{};
    ASSERT_EQ(host.c()->comp.get_bus_info(host.component, x.type, x.direction, x.index, &info), V3_OK);
    EXPECT_EQ(info.media_type, x.type);
    EXPECT_EQ(info.direction, x.direction);
    EXPECT_EQ(info.channel_count, x.channels);
    EXPECT_EQ(text(info.bus_name), x.name);
    EXPECT_EQ(info.bus_type, x.busType);
    EXPECT_EQ(info.flags, x.flags);
  }
  v3_bus_info info{};
  // Index 2 is past the two audio outputs, there are no audio inputs, and -1 is negative: each is
  // an invalid argument.
  EXPECT_EQ(host.c()->comp.get_bus_info(host.component, V3_AUDIO, V3_OUTPUT, 2, &info), V3_INVALID_ARG);
  EXPECT_EQ(host.c()->comp.get_bus_info(host.component, V3_AUDIO, V3_INPUT, 0, &info), V3_INVALID_ARG);
  EXPECT_EQ(host.c()->comp.get_bus_info(host.component, V3_EVENT, V3_OUTPUT, -1, &info), V3_INVALID_ARG);

  // Arrangements follow the declared speaker layouts: stereo for output 0 and mono for output 1.
  v3_speaker_arrangement arrangement = 0;
  EXPECT_EQ(host.p()->proc.get_bus_arrangement(host.processor, V3_OUTPUT, 0, &arrangement), V3_OK);
  EXPECT_EQ(arrangement, VST3::kSpeakerStereo);
  EXPECT_EQ(host.p()->proc.get_bus_arrangement(host.processor, V3_OUTPUT, 1, &arrangement), V3_OK);
  EXPECT_EQ(arrangement, VST3::kSpeakerMono);
  // No audio input buses exist, so input index 0 is an invalid argument.
  EXPECT_EQ(host.p()->proc.get_bus_arrangement(host.processor, V3_INPUT, 0, &arrangement), V3_INVALID_ARG);
}

TEST(Effect, BusesStartAsTheirDefaultActiveFlagSaysAndFollowActivateBus)
{
  Host host(new TestEffect);
  // Reads the bus objects directly, so the active state can be seen without a host call.
  VST3::Bus* main = host.effect->getBus(VST3::kAudio, VST3::kOutput, 0);
  VST3::Bus* aux = host.effect->getBus(VST3::kAudio, VST3::kOutput, 1);
  ASSERT_TRUE(main && aux);
  EXPECT_TRUE(main->active);
  EXPECT_FALSE(aux->active);

  // activate_bus sets aux active and main inactive independently, overriding their default-active
  // start.
  EXPECT_EQ(host.c()->comp.activate_bus(host.component, V3_AUDIO, V3_OUTPUT, 1, 1), V3_OK);
  EXPECT_EQ(host.c()->comp.activate_bus(host.component, V3_AUDIO, V3_OUTPUT, 0, 0), V3_OK);
  EXPECT_TRUE(aux->active);
  EXPECT_FALSE(main->active);
  // Index 5 is past the two outputs and direction 9 is not a valid direction; both are invalid
  // arguments.
  EXPECT_EQ(host.c()->comp.activate_bus(host.component, V3_AUDIO, V3_OUTPUT, 5, 1), V3_INVALID_ARG);
  EXPECT_EQ(host.c()->comp.activate_bus(host.component, V3_EVENT, 9, 0, 1), V3_INVALID_ARG);
}

// The default set_bus_arrangements answers true only when the counts match the declared buses.
TEST(Effect, DefaultBusArrangementsAcceptWhatFitsTheBuses)
{
  Host host(new TestEffect);
  v3_speaker_arrangement outputs[3] = {VST3::kSpeakerMono, VST3::kSpeakerStereo, VST3::kSpeakerStereo};
  // Two outputs for two buses is accepted, and main output 0 takes the first, mono, so its channel
  // count becomes 1.
  EXPECT_EQ(host.p()->proc.set_bus_arrangements(host.processor, nullptr, 0, outputs, 2), V3_TRUE);
  EXPECT_EQ(host.effect->getBus(VST3::kAudio, VST3::kOutput, 0)->getChannelCount(), 1);
  // Three outputs for two output buses is refused.
  EXPECT_EQ(host.p()->proc.set_bus_arrangements(host.processor, nullptr, 0, outputs, 3), V3_FALSE);
  // One input arrangement where no input bus exists is refused.
  EXPECT_EQ(host.p()->proc.set_bus_arrangements(host.processor, outputs, 1, outputs, 1), V3_FALSE);
}

TEST(Effect, ProcessingDefaultsKeepTheSetupAndTake32BitSamples)
{
  Host host(new TestEffect);
  // Fields in order: process mode, sample size, max samples per block and sample rate, each read
  // back below through getProcessSetup.
  v3_process_setup setup{V3_OFFLINE, V3_SAMPLE_32, 256, 44100};
  EXPECT_EQ(host.p()->proc.setup_processing(host.processor, &setup), V3_OK);
  const VST3::ProcessSetup& kept = host.effect->getProcessSetup();
  EXPECT_EQ(kept.processMode, VST3::kOffline);
  EXPECT_EQ(kept.symbolicSampleSize, VST3::kSample32);
  EXPECT_EQ(kept.maxSamplesPerBlock, 256);
  EXPECT_EQ(kept.sampleRate, 44100);
  EXPECT_EQ(host.p()->proc.can_process_sample_size(host.processor, V3_SAMPLE_32), V3_TRUE);
  EXPECT_EQ(host.p()->proc.can_process_sample_size(host.processor, V3_SAMPLE_64), V3_FALSE);
  EXPECT_EQ(host.p()->proc.get_latency_samples(host.processor), 0u);
  EXPECT_EQ(host.p()->proc.get_tail_samples(host.processor), 0u);
  // A single-component plug-in names no separate controller class.
  v3_tuid cid{};
  // The controller class ID is not implemented; the host is expected to find the controller on the
  // same object.
  EXPECT_EQ(host.c()->comp.get_controller_class_id(host.component, cid), V3_NOT_IMPLEMENTED);
}

// Checks every field of v3_param_info for the three declared parameters, in the order they were
// added.
TEST(Effect, ParameterInfoFillsEveryFieldOfTheHostsRecord)
{
  Host host(new TestEffect);
  ASSERT_EQ(host.e()->ctrl.get_parameter_count(host.controller), 3);

  v3_param_info info;
  // Pre-filling with 0x55 means a field the call skipped would keep that pattern and fail its
  // check.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(host.e()->ctrl.get_parameter_info(host.controller, 0, &info), V3_OK);
  EXPECT_EQ(info.param_id, 7u);
  EXPECT_EQ(text(info.title), u"Volume");
  EXPECT_EQ(text(info.short_title), u"Vol");
  EXPECT_EQ(text(info.units), u"dB");
  EXPECT_EQ(info.step_count, 0);
  EXPECT_EQ(info.default_normalised_value, 0.8);
  EXPECT_EQ(info.unit_id, 0);
  EXPECT_EQ(info.flags, V3_PARAM_CAN_AUTOMATE);

  ASSERT_EQ(host.e()->ctrl.get_parameter_info(host.controller, 1, &info), V3_OK);
  // Index 1 is Mode, with ID 3; its step count of 2 comes from three strings.
  EXPECT_EQ(info.param_id, 3u);
  EXPECT_EQ(info.step_count, 2);
  EXPECT_EQ(info.flags, V3_PARAM_CAN_AUTOMATE | V3_PARAM_IS_LIST);
  // A parameter with no short title gets an empty, terminated field rather than leftover bytes.
  EXPECT_EQ(text(info.short_title), u"");

  ASSERT_EQ(host.e()->ctrl.get_parameter_info(host.controller, 2, &info), V3_OK);
  EXPECT_EQ(info.param_id, 65538u);
  EXPECT_EQ(info.step_count, 1);
  EXPECT_EQ(info.flags, 0);
  EXPECT_EQ(info.unit_id, 2);

  // Index 3 is past the three parameters and -1 is negative; both are answered with V3_FALSE.
  EXPECT_EQ(host.e()->ctrl.get_parameter_info(host.controller, 3, &info), V3_FALSE);
  EXPECT_EQ(host.e()->ctrl.get_parameter_info(host.controller, -1, &info), V3_FALSE);
}

// The title field holds 128 units, 127 of them text plus a terminator. A surrogate pair at 126 and
// 127 cannot fit whole, so both halves are dropped: 126 x's and a terminator at 126.
TEST(Effect, ATitleLongerThanTheFieldIsCutAndTerminated)
{
  Host host(new TestEffect);
  std::u16string longTitle(200, u'x');
  longTitle[126] = 0xD83C; // a surrogate pair across the last place
  longTitle[127] = 0xDFBB;
  VST3::ParameterInfo p;
  p.id = 500;
  p.title = longTitle;
  // Added after initialize, so it becomes parameter index 3.
  host.effect->getParameters().addParameter(p);
  v3_param_info info{};
  ASSERT_EQ(host.e()->ctrl.get_parameter_info(host.controller, 3, &info), V3_OK);
  EXPECT_EQ(text(info.title), std::u16string(126, u'x'));
  EXPECT_EQ(info.title[126], 0);
}

// Values and texts go through the parameter container.
TEST(Effect, ParameterValuesAndTextsGoThroughTheContainer)
{
  Host host(new TestEffect);
  auto* ctrl = &host.e()->ctrl;
  auto* c = host.controller;
  EXPECT_EQ(ctrl->get_parameter_normalised(c, 7), 0.8);
  EXPECT_EQ(ctrl->set_parameter_normalised(c, 7, 0.25), V3_TRUE);
  EXPECT_EQ(ctrl->get_parameter_normalised(c, 7), 0.25);
  // Out of range is limited, NaN leaves the value.
  EXPECT_EQ(ctrl->set_parameter_normalised(c, 7, 3.0), V3_TRUE);
  EXPECT_EQ(ctrl->get_parameter_normalised(c, 7), 1.0);
  ctrl->set_parameter_normalised(c, 7, std::nan(""));
  EXPECT_EQ(ctrl->get_parameter_normalised(c, 7), 1.0);
  // Unknown IDs.
  EXPECT_EQ(ctrl->get_parameter_normalised(c, 4242), 0.0);
  EXPECT_EQ(ctrl->set_parameter_normalised(c, 4242, 0.5), V3_FALSE);
  EXPECT_EQ(ctrl->normalised_parameter_to_plain(c, 4242, 0.3), 0.3);
  EXPECT_EQ(ctrl->plain_parameter_to_normalised(c, 4242, 0.6), 0.6);

  v3_str_128 shown;
  // Mode has step count 2, so 0.5 × 2 = index 1, Mono.
  ASSERT_EQ(ctrl->get_parameter_string_for_value(c, 3, 0.5, shown), V3_OK);
  EXPECT_EQ(text(shown), u"Mono");
  ASSERT_EQ(ctrl->get_parameter_string_for_value(c, 7, 0.5, shown), V3_OK);
  // Volume has no string list, so its value is printed with four decimals.
  EXPECT_EQ(text(shown), u"0.5000");
  EXPECT_EQ(ctrl->get_parameter_string_for_value(c, 4242, 0.5, shown), V3_FALSE);
  // A refused request still leaves an empty string in the buffer.
  EXPECT_EQ(text(shown), u"");

  double value = -1;
  int16_t god[] = {'G', 'O', 'D', 0};
  // GOD is index 2 of step count 2, so 2 / 2 = 1.0.
  EXPECT_EQ(ctrl->get_parameter_value_for_string(c, 3, god, &value), V3_TRUE);
  EXPECT_EQ(value, 1.0);
  int16_t bogus[] = {'?', 0};
  // A string that is not one of the list's entries is refused.
  EXPECT_EQ(ctrl->get_parameter_value_for_string(c, 3, bogus, &value), V3_FALSE);
  // For Mode, normalised 1.0 × 2 steps is plain 2.0, and plain 1.0 / 2 is 0.5.
  EXPECT_EQ(ctrl->normalised_parameter_to_plain(c, 3, 1.0), 2.0);
  EXPECT_EQ(ctrl->plain_parameter_to_normalised(c, 3, 1.0), 0.5);
}

// Unit and program-list queries against the two units and one list declared in initialize.
TEST(Effect, UnitsAndProgramListsAnswerTheirQueries)
{
  Host host(new TestEffect);
  auto* unit = &host.u()->unit;
  auto* u = host.units;
  ASSERT_EQ(unit->get_unit_count(u), 2);
  v3_unit_info info{};
  // Units are reported in declaration order, so index 1 is unit 2.
  ASSERT_EQ(unit->get_unit_info(u, 1, &info), V3_OK);
  EXPECT_EQ(info.id, 2);
  EXPECT_EQ(info.parent_unit_id, 0);
  EXPECT_EQ(text(info.name), u"MIDI CCs");
  EXPECT_EQ(info.program_list_id, -1);
  ASSERT_EQ(unit->get_unit_info(u, 0, &info), V3_OK);
  EXPECT_EQ(info.program_list_id, 65537);
  // Only indices 0 and 1 exist.
  EXPECT_EQ(unit->get_unit_info(u, 2, &info), V3_FALSE);

  ASSERT_EQ(unit->get_program_list_count(u), 1);
  v3_program_list_info list{};
  ASSERT_EQ(unit->get_program_list_info(u, 0, &list), V3_OK);
  EXPECT_EQ(list.id, 65537);
  EXPECT_EQ(text(list.name), u"Factory Presets");
  EXPECT_EQ(list.programCount, 2);
  EXPECT_EQ(unit->get_program_list_info(u, 1, &list), V3_FALSE);

  v3_str_128 name;
  ASSERT_EQ(unit->get_program_name(u, 65537, 1, name), V3_OK);
  EXPECT_EQ(text(name), u"Strings 2");
  // Program index 2 is past the list's two programs, and list ID 1 does not exist.
  EXPECT_EQ(unit->get_program_name(u, 65537, 2, name), V3_FALSE);
  EXPECT_EQ(unit->get_program_name(u, 1, 0, name), V3_FALSE);

  EXPECT_EQ(unit->has_program_pitch_names(u, 65537, 0), V3_FALSE);
  EXPECT_EQ(unit->has_program_pitch_names(u, 65537, 1), V3_TRUE);
  ASSERT_EQ(unit->get_program_pitch_name(u, 65537, 1, 36, name), V3_OK);
  EXPECT_EQ(text(name), u"Kick");
  // Only pitch 36 of program 1 has a name.
  EXPECT_EQ(unit->get_program_pitch_name(u, 65537, 1, 37, name), V3_FALSE);

  // Unit 0 is selected at start; select_unit changes what get_selected_unit reports.
  EXPECT_EQ(unit->get_selected_unit(u), 0);
  EXPECT_EQ(unit->select_unit(u, 2), V3_OK);
  EXPECT_EQ(unit->get_selected_unit(u), 2);
}

// The host context is held for exactly the span between initialize and terminate.
TEST(Effect, KeepsTheHostContextFromInitialiseToTerminate)
{
  fakes::HostApplication application(u"Test Host \u00e9");
  auto* effect = new TestEffect;
  {
    Host host(effect, application.get());
    // Initialize holds one reference on the context.
    EXPECT_EQ(application.refs, 1);
    std::string name;
    ASSERT_TRUE(effect->getHostApplicationName(name));
    // The UTF-16 name comes back as UTF-8, with é as two bytes.
    EXPECT_EQ(name, "Test Host \xc3\xa9");
    // The controller face shares the one initialisation.
    EXPECT_EQ(host.e()->base.initialize(host.controller, application.get()), V3_FALSE);
    EXPECT_EQ(application.refs, 1);
    // Host's destructor releases the effect once; this extra reference keeps the effect alive for
    // the checks after the block.
    effect->addRef();
  }
  // Terminate in Host's destructor released the context and cleared the effect's pointer to it.
  EXPECT_EQ(application.refs, 0);
  EXPECT_EQ(effect->getHostContext(), nullptr);
  std::string name;
  EXPECT_FALSE(effect->getHostApplicationName(name));
  // Terminate dropped what initialise built, so initialising again starts
  // afresh.
  auto** unknown = effect->asUnknown();
  auto** component = reinterpret_cast<v3_component**>(unknown);
  // A fresh initialize with a null context succeeds, and the counts of 3 parameters and 2 buses
  // show that nothing was doubled from the first round.
  EXPECT_EQ(tableOf<v3_component_cpp>(component)->base.initialize(component, nullptr), V3_OK);
  EXPECT_EQ(effect->getParameterCount(), 3);
  EXPECT_EQ(effect->getBusCount(VST3::kAudio, VST3::kOutput), 2);
  // Drops the extra reference from addRef, destroying the effect.
  effect->release();
}

// Edit calls reach the handler only while the host has set one.
TEST(Effect, EditsReachTheComponentHandlerThatTheHostSet)
{
  fakes::ComponentHandler handler;
  auto* effect = new TestEffect;
  {
    Host host(effect);
    // With no handler set, edits are refused.
    EXPECT_EQ(effect->beginEdit(7), V3_FALSE);
    EXPECT_EQ(host.e()->ctrl.set_component_handler(host.controller, handler.get()), V3_TRUE);
    // Setting the handler holds one reference on each of the fake's first two faces.
    EXPECT_EQ(handler.first.refs, 1);
    EXPECT_EQ(handler.second.refs, 1);

    effect->beginEdit(7);
    effect->performEdit(7, 0.5);
    effect->endEdit(7);
    effect->restartComponent(VST3::kLatencyChanged);
    effect->startGroupEdit();
    effect->finishGroupEdit();
    // Each call reaches the fake in order; the restart entry logs the flag value that was passed.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 7", "perform 7 0.500000", "end 7", "restart 8",
                                                       "start group", "finish group"}));

    // Setting the same handler again changes nothing; clearing releases it.
    host.e()->ctrl.set_component_handler(host.controller, handler.get());
    // Setting the same handler again leaves the count at 2, adding nothing.
    EXPECT_EQ(handler.totalRefs(), 2);
    host.e()->ctrl.set_component_handler(host.controller, nullptr);
    EXPECT_EQ(handler.totalRefs(), 0);
    // With the handler cleared, restartComponent has nowhere to go.
    EXPECT_EQ(effect->restartComponent(VST3::kParamTitlesChanged), V3_FALSE);

    // A handler without the second interface cannot group edits.
    handler.offersGroups = false;
    // Still accepted without the second interface, so single edits keep working while group edits
    // are refused.
    host.e()->ctrl.set_component_handler(host.controller, handler.get());
    EXPECT_EQ(effect->startGroupEdit(), V3_FALSE);
    EXPECT_EQ(effect->beginEdit(1), V3_OK);
  }
  // terminate released it.
  EXPECT_EQ(handler.totalRefs(), 0);
}

// Destruction without terminate still releases both handler references.
TEST(Effect, DestroyingTheEffectReleasesTheHandler)
{
  fakes::ComponentHandler handler;
  auto* effect = new TestEffect;
  auto** unknown = effect->asUnknown();
  void* face = nullptr;
  effect->queryInterface(v3_edit_controller_iid, &face);
  auto** controller = static_cast<v3_edit_controller**>(face);
  tableOf<v3_edit_controller_cpp>(controller)->ctrl.set_component_handler(controller, handler.get());
  // The effect was never initialised, yet set_component_handler still holds two references.
  EXPECT_EQ(handler.totalRefs(), 2);
  tableOf<v3_edit_controller_cpp>(controller)->unref(controller);
  // The last reference: destroying the effect releases the handler too.
  tableOf<v3_funknown>(unknown)->unref(unknown);
  EXPECT_EQ(handler.totalRefs(), 0);
}

namespace
{
// Records each tag the host chooses so the test can see which entry called back.
struct Target : VST3::ContextMenuTarget
{
  std::vector<int32_t> chosen;
  // Always succeeds, so the host's execute_menu_item returns V3_OK.
  int32_t executeMenuItem(int32_t tag) override
  {
    chosen.push_back(tag);
    return VST3::kOk;
  }
};
} // namespace

// Host context menus created through the handler's third interface, with entries that call back
// into targets.
TEST(Effect, HostContextMenusTakeEntriesThatCallBack)
{
  fakes::ComponentHandler handler;
  Host host(new TestEffect);
  host.e()->ctrl.set_component_handler(host.controller, handler.get());
  auto** view = reinterpret_cast<v3_plugin_view**>(&handler); // any pointer stands for the view
  const uint32_t param = 7;
  // The reference from new is held until the release at the end of the test.
  auto* target = new Target;
  {
    // The menu holds the host's menu object for its lifetime; handler.menu.refs is 1 while it
    // exists.
    VST3::ContextMenu menu = host.effect->createContextMenu(view, &param);
    ASSERT_TRUE(menu);
    EXPECT_EQ(handler.menuView, view);
    EXPECT_EQ(handler.menuParam, 7u);
    EXPECT_EQ(handler.third.refs, 0); // the handler's third face was released at once
    // An entry with a target, which the host can call on a choice.
    EXPECT_TRUE(menu.addItem(u"Learn MIDI", 0, 0, target));
    // A separator has no target.
    EXPECT_TRUE(menu.addItem(u"", 1, VST3::ContextMenu::kIsSeparator, nullptr));
    EXPECT_EQ(menu.getItemCount(), 2);
    EXPECT_TRUE(menu.popup(10, 20));
    EXPECT_EQ(handler.menu.popupX, 10);
    EXPECT_EQ(handler.menu.popupY, 20);
    ASSERT_EQ(handler.menu.entries.size(), 2u);
    EXPECT_EQ(handler.menu.entries[0].name, u"Learn MIDI");
    // The separator flag reaches the host as entry flags 1.
    EXPECT_EQ(handler.menu.entries[1].flags, 1);

    // The host calls the target through its table, as on a choice.
    auto** t = handler.menu.entries[0].target;
    ASSERT_NE(t, nullptr);
    // Calling through the target's table reaches Target::executeMenuItem, which records tag 0.
    EXPECT_EQ(tableOf<VST3::abi::context_menu_target_cpp>(t)->target.execute_menu_item(t, 0), V3_OK);
    EXPECT_EQ(target->chosen, std::vector<int32_t>{0});
    void* asked = nullptr;
    // Querying the target's own ID returns the same face and adds a reference, which the next line
    // drops.
    EXPECT_EQ(tableOf<v3_funknown>(t)->query_interface(t, VST3::abi::context_menu_target_iid, &asked), V3_OK);
    EXPECT_EQ(asked, t);
    tableOf<v3_funknown>(t)->unref(t);
    // The menu still holds its one reference while it is in scope.
    EXPECT_EQ(handler.menu.refs, 1);
  }
  // The menu's reference went back to the host.
  EXPECT_EQ(handler.menu.refs, 0);
  // Drops the test's own reference to the target.
  target->release();

  handler.offersMenus = false;
  // A handler that offers no menus yields an empty menu, which converts to false.
  EXPECT_FALSE(host.effect->createContextMenu(view, &param));
}
