/*
 * Converts parameter values between three forms: the normalised 0…1 value the host stores, the
 * plain value, and display text. The base Parameter keeps its current value in an atomic double
 * and clamps the default when it is constructed. The base toString and fromString both go through
 * the virtual toPlain and toNormalized, so a subclass that changes that mapping also changes how
 * values are shown and parsed. StringListParameter turns each text in its list into one evenly
 * spaced step and keeps the step count in line with the list's length.
 */
#include "VST3Parameter.h"

#include "VST3Strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace VST3
{
namespace
{
// A finite value limited to 0…1; NaN counts as 0.
double limitNormalized(double value)
{
  // The comparison is written negated so that NaN fails it. For example, -0.2 gives 0, NaN gives
  // 0, -inf gives 0, and +inf falls through to the next line and gives 1.
  if (!(value >= 0))
    return 0;
  return value > 1 ? 1 : value;
}
} // namespace

Parameter::Parameter(const ParameterInfo& info) : info(info)
{
  // The constructor argument is also named info, so this-> is needed to clamp the member copy
  // rather than the argument.
  this->info.defaultNormalizedValue = limitNormalized(info.defaultNormalizedValue);
  valueNormalized = this->info.defaultNormalizedValue;
}

Parameter::Parameter(std::u16string_view title, uint32_t id, std::u16string_view units, double defaultNormalized,
                     int32_t stepCount, int32_t flags, int32_t unitId, std::u16string_view shortTitle)
{
  info.id = id;
  info.title = title;
  info.shortTitle = shortTitle;
  info.units = units;
  // A negative step count becomes 0, which makes the parameter continuous.
  info.stepCount = std::max(stepCount, int32_t(0));
  info.defaultNormalizedValue = limitNormalized(defaultNormalized);
  info.unitId = unitId;
  info.flags = flags;
  valueNormalized = info.defaultNormalizedValue;
}

bool Parameter::setNormalized(double value)
{
  // NaN has to be refused before limitNormalized runs, because that would turn it into 0 and
  // quietly move the value.
  if (std::isnan(value))
    return false;
  value = limitNormalized(value);
  // A value that clamps to the current one reports no change. For example, 1.3 when the stored
  // value is already 1 returns false.
  if (value == valueNormalized.load(std::memory_order_relaxed))
    return false;
  valueNormalized.store(value, std::memory_order_relaxed);
  return true;
}

void Parameter::toString(double normalized, std::u16string& text) const
{
  // A step count of 1 means two states. Exactly 0.5 is not greater than 0.5, so it shows "Off".
  if (info.stepCount == 1)
  {
    text = normalized > 0.5 ? u"On" : u"Off";
    return;
  }
  char buffer[64];
  const double plain = toPlain(normalized);
  // Precision is clamped to 0…16 so any setPrecision value gives a valid format. For example,
  // plain 0.25 at precision 4 gives "0.2500". A value too long for the 64-byte buffer makes
  // to_chars fail, and the text becomes empty.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, plain, std::chars_format::fixed, std::clamp(precision, 0, 16));
  text = error == std::errc() ? toUTF16(std::string_view(buffer, size_t(end - buffer))) : u"";
}

bool Parameter::fromString(std::u16string_view text, double& normalized) const
{
  std::string utf8 = toUTF8(text);
  // Only leading spaces and tabs are skipped. Empty or all-blank text fails.
  const auto first = utf8.find_first_not_of(" \t");
  if (first == std::string::npos)
    return false;
  utf8.erase(0, first);
  // "On" and "Off" are matched exactly, including case, and only for a two-state parameter. Any
  // other text falls through to number parsing.
  if (info.stepCount == 1 && (utf8 == "On" || utf8 == "Off"))
  {
    normalized = utf8 == "On" ? 1 : 0;
    return true;
  }
  // from_chars ignores the locale: "0.5" parses the same in every host.
  if (!utf8.empty() && utf8[0] == '+')
    utf8.erase(0, 1);
  double plain = 0;
  // The end position is not checked, so trailing text is ignored. For example, "0.5 dB" parses as
  // 0.5.
  const auto [end, error] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), plain);
  // from_chars can parse "inf" and "nan", so non-finite results are refused here.
  if (error != std::errc() || !std::isfinite(plain))
    return false;
  const double value = toNormalized(plain);
  // A subclass's toNormalized may return NaN, which counts as unparsable text.
  if (std::isnan(value))
    return false;
  // In the base class, "2" parses to 2 and is limited to 1.
  normalized = limitNormalized(value);
  return true;
}

StringListParameter::StringListParameter(std::u16string_view title, uint32_t id, std::u16string_view units,
                                         int32_t flags, int32_t unitId, std::u16string_view shortTitle)
    : Parameter(title, id, units, 0, 0, flags, unitId, shortTitle)
{
}

void StringListParameter::appendString(std::u16string_view text)
{
  strings.emplace_back(text);
  // The step count is the number of texts minus 1. Three texts give 2; a single text gives 0, and
  // toPlain then always returns index 0.
  info.stepCount = static_cast<int32_t>(strings.size()) - 1;
}

bool StringListParameter::replaceString(int32_t index, std::u16string_view text)
{
  if (index < 0 || index >= getStringCount())
    return false;
  strings[size_t(index)] = text;
  return true;
}

void StringListParameter::toString(double normalized, std::u16string& text) const
{
  // toPlain returns a whole index. With an empty list, index 0 is out of range and the text is
  // empty.
  const auto index = static_cast<size_t>(toPlain(normalized));
  text = index < strings.size() ? strings[index] : u"";
}

bool StringListParameter::fromString(std::u16string_view text, double& normalized) const
{
  // The match is exact and case-sensitive. If the list has duplicates, the first one wins.
  const auto found = std::find(strings.begin(), strings.end(), text);
  if (found == strings.end())
    return false;
  // Index k maps to k / stepCount. For example, with 3 texts, index 1 gives 0.5.
  normalized = toNormalized(static_cast<double>(found - strings.begin()));
  return true;
}

// n + 1 discrete values share the range evenly: value k covers
// [k / (n + 1), (k + 1) / (n + 1)), and 1 belongs to the last one.
double StringListParameter::toPlain(double normalized) const
{
  const int32_t steps = info.stepCount;
  if (steps <= 0)
    return 0;
  // With 2 steps there are 3 values. Normalised 0.33 gives 0.99, which floors to 0. Normalised 0.5
  // gives 1.5, which floors to 1. Normalised 1 gives 3, which std::min caps at 2.
  return std::floor(std::min<double>(steps, limitNormalized(normalized) * (steps + 1)));
}

double StringListParameter::toNormalized(double plain) const
{
  const int32_t steps = info.stepCount;
  if (steps <= 0)
    return 0;
  // For example, with 2 steps, plain 1 gives 0.5 and plain 5 is limited to 1.
  return limitNormalized(plain / steps);
}
} // namespace VST3
