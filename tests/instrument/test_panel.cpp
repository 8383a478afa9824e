#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kelva.panel.h"
#include "kelva_fixture.h"

// The panel table names and binds the instrument's own parameters: the
// artwork letters every control with its parameter's name and states, and
// the editor binds it by the same index.

TEST(Panel, ControlsCarryTheirParametersNamesStatesAndDefaults)
{
  KelvaRig rig;
  std::set<int> bound;
  for (const panel::Control& c : panel::kControls)
  {
    if (c.param < 0)
      continue;
    ASSERT_LT(c.param, kParamCount);
    SCOPED_TRACE(c.label);
    const IParam* p = rig.kelva.GetParam(c.param);
    EXPECT_TRUE(bound.insert(c.param).second) << "bound twice: " << c.param;
    EXPECT_STREQ(c.label, p->GetName());
    EXPECT_NEAR(c.value, p->GetDefault(true), 1e-12);
    if (c.kind == panel::Kind::kSwitch || c.kind == panel::Kind::kSwitch3)
    {
      ASSERT_EQ(p->NDisplayTexts(), panel::info(c.bitmap).frames);
      for (int s = 0; s < p->NDisplayTexts(); ++s)
        EXPECT_STREQ(c.states[s], p->GetDisplayTextAtIdx(s));
    }
  }
  // Every parameter has a control except the phaser's frequency and depth
  // and the ensemble's, which only the host reaches.
  for (int i = 0; i < kParamCount; ++i)
  {
    const bool hostOnly = i == kPhFreq || i == kPhMod || i >= kEns1Dly;
    EXPECT_EQ(bound.count(i) == 1, !hostOnly) << rig.kelva.GetParam(i)->GetName();
  }
}
