/*
 * Checks the editor delegate's parameter list: a delegate made for n parameters hands out indexes
 * 0 to n-1 and null for any index outside that, and a reset calls the engine callback and then the
 * UI callback for each parameter. LoggingDelegate turns both callbacks into text so the order can
 * be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IKitEditorDelegate.h"
#include "IKitParameter.h"

namespace
{
class LoggingDelegate : public IEditorDelegate
{
public:
  using IEditorDelegate::OnParamChange;
  explicit LoggingDelegate(int nParams) : IEditorDelegate(nParams) {}

  void OnParamChange(int idx) override { log.push_back("change " + std::to_string(idx)); }
  void OnParamChangeUI(int idx, EParamSource source) override
  {
    log.push_back("ui " + std::to_string(idx) + " " + std::to_string(source));
  }

  std::vector<std::string> log;
};
} // namespace

TEST(EditorDelegate, CreatesDefaultParametersAndGuardsTheIndex)
{
  LoggingDelegate d(3);
  EXPECT_EQ(d.NParams(), 3);
  EXPECT_NE(d.GetParam(2), nullptr);
  EXPECT_EQ(d.GetParam(3), nullptr);
  EXPECT_EQ(d.GetParam(-1), nullptr);
}

TEST(EditorDelegate, ParamResetVisitsEveryParameterInOrder)
{
  LoggingDelegate d(3);
  d.OnParamReset(kPresetRecall);
  // The trailing 2 is kPresetRecall printed as a number, passed unchanged to every UI callback.
  EXPECT_EQ(d.log, (std::vector<std::string>{"change 0", "ui 0 2", "change 1", "ui 1 2", "change 2", "ui 2 2"}));
}
