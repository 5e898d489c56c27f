/*
 * Builds a boss from its element and then acts on calls from outside: Hurt lowers the health,
 * DamageLevel turns it into a stage, and Show and Dust display the result. Stages and animations
 * are tied by name, stage 2 playing "damage2". Hurt, Dust and SpawnBug do nothing without a view.
 * Death happens once, since Dead stops later hits.
 */
#include "game/combat/Boss.h"

#include "game/combat/CombatHost.h"
#include "game/content/Numbers.h"
#include "game/content/Veltane.h"
#include "game/enemies/Bug.h"
#include "game/enemies/BugFactory.h"

#include "sprites/RBGLSpriteView.h"

#include "core/XMLData.h"

#include "framework/base/Color.h"

#include <cmath>
#include <string>

namespace Veltane {

Boss::Boss(const fw::Ref<fw::XmlNode>& node) {
  XMLData data(node);
  SetGroup(1);
  Priority = -2.0;
  Name = data.GetRawString("name", "");
  SetCentered(false);
  X = static_cast<double>(data.GetInteger("position/@x", 0));
  Y = static_cast<double>(data.GetInteger("position/@y", 0));
  health = data.GetDouble("health", 0.0);
  MaxHealth = health;
  if (node) {
    fw::Ref<fw::XmlNodeList> list = node->Xql("sequence");
    for (int64_t i = 0; i < list->Length(); ++i) {
      fw::Ref<fw::XmlNode> element = list->Item(i);
      sequences.Set(element->GetAttribute("name"), fw::New<Veltane::Sequence>(element));
    }
  }
  // Stages count up from "damage1" and stop at the first gap or at ten: with "damage1", "damage2"
  // and "damage4" there are 2.
  for (int64_t i = 1; i <= 10; ++i) {
    if (!sequences.HasKey("damage" + std::to_string(i))) break;
    damageLevels = i;
  }
  points = data.GetInteger("points", 10000);
  sounds = fw::New<SoundBank>(node ? node->Xql("sound") : fw::Ref<fw::XmlNodeList>());
  tintFrom = RBGL::RBGLColor(data.GetColor("dust-tint/@from", fw::Color(0xFFFFFF)));
  tintTo = RBGL::RBGLColor(data.GetColor("dust-tint/@to", fw::Color(0x7F7F7F)));
  if (node) {
    fw::Ref<fw::XmlNodeList> list = node->Xql("spawnbugs");
    for (int64_t i = 0; i < list->Length(); ++i) {
      auto factory = fw::New<BugFactory>(list->Item(i));
      // Factory positions in the script are relative to the boss; adding its own position makes
      // them absolute.
      factory->x = SaturatingAdd(factory->x, SaturatingInt64(X));
      factory->y = SaturatingAdd(factory->y, SaturatingInt64(Y));
      factories.push_back(factory);
    }
  }
  if (sequences.HasKey("appear")) {
    Show("appear");
  } else if (sequences.Count() > 0 && sequences.ValueAt(0)) {
    // Without its "appear" animation the boss still stands there: the
    // first picture of its first animation.
    SetImage(sequences.ValueAt(0)->CurrentFrame());
  }
  sounds->Play("appear", true, ScreenX());
}

Boss::~Boss() = default;

void Boss::Show(const std::string& name) {
  const fw::Ref<Veltane::Sequence>* sequence = sequences.Find(name);
  if (!sequence || !*sequence) return;
  SetSequence(*sequence);
  if (Sequence()) Sequence()->Play();
}

int64_t Boss::DamageLevel() const {
  // A boss without health or without stages has no bands to fall through.
  if (damageLevels <= 0 || !(MaxHealth > 0.0)) return 0;
  // There is one band more than there are stages, the first being undamaged. With MaxHealth 100
  // and 3 stages a band is 25: health 80 gives stage 0, 75 gives 1, and -10 gives 4, capped to 3.
  const double band = MaxHealth / static_cast<double>(damageLevels + 1);
  const double stage = std::floor((MaxHealth - health) / band);
  // The negated test makes NaN yield 0 too, as does health above MaxHealth.
  if (!(stage >= 0.0)) return 0;
  return stage >= static_cast<double>(damageLevels) ? damageLevels : static_cast<int64_t>(stage);
}

void Boss::Hurt(double damage) {
  fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  if (!view || Dead) return;
  const double now = view->RunTime;
  // An ignored hit does not renew the shield. As lastDamaged starts at 0, hits in the view's first
  // 0.1 s are ignored too.
  if (now - lastDamaged <= 0.1) return;
  const int64_t before = DamageLevel();
  health -= damage;
  const int64_t after = DamageLevel();
  // A hit that crosses several stages shows only the last one reached.
  if (after > before) {
    Show("damage" + std::to_string(after));
    sounds->Play("damaged", true, ScreenX());
    Dust(1.0);
  }
  SetTint(RBGL::RBGLColor(255, 0, 0, 255));
  Animate(1.0, {fw::Variant("Tint"), fw::Variant(fw::Color(0xFFFFFF))});
  lastDamaged = now;
  if (health > 0.0) return;
  if (sequences.HasKey("death")) {
    Show("death");
  } else {
    FadeOut(2.0, true);
  }
  Dust(2.0);
  sounds->Play("death", true, ScreenX());
  // Set before the award, so a Hurt from within AwardKill returns at once and cannot award the
  // kill twice.
  Dead = true;
  SetGroup(0);
  if (fw::Ref<CombatHost> screen = view.As<CombatHost>()) {
    screen->AwardKill(fw::Ref<Boss>(std::static_pointer_cast<Boss>(shared_from_this())));
  }
}

void Boss::Dust(double amount) {
  fw::Ref<RBGLSprites::RBGLSpriteView> view = View();
  if (!view) return;
  const fw::Ref<fw::Picture> picture = LoadPicture("miscellaneous/dust.png");
  // The loop includes last, so amount 1 throws up 20 sprites and amount 2 throws up 39.
  const int64_t last = static_cast<int64_t>(std::floor(19.0 * amount));
  for (int64_t i = 0; i <= last; ++i) {
    auto dust = fw::New<RBGLSprites::RBGLSprite>();
    dust->SetImage(picture);
    dust->Priority = 2.0;
    dust->SetCentered(true);
    dust->SetTint(tintFrom.Blend(tintTo, Rnd(), false));
    const double scale = 1.0 + Rnd();
    dust->SetScale(scale);
    dust->Opacity = 1.0 - 0.5 * Rnd();
    dust->Animate(2.0 * amount,
                  {fw::Variant("scale"), fw::Variant(scale + 2.0 + Rnd()), fw::Variant("opacity"), fw::Variant(0.0)});
    dust->X = X + Rnd() * static_cast<double>(Width());
    dust->Y = Y + Rnd() * static_cast<double>(Height());
    view->Attach(dust);
  }
}

fw::Ref<Bug> Boss::SpawnBug(double t) {
  if (!View() || factories.empty()) return nullptr;
  // index is 1-based and 0 before the first call: with 3 factories it goes 1, 2, 3, 1. It advances
  // even when the factory gives no bug.
  index = (index % static_cast<int64_t>(factories.size())) + 1;
  return factories[static_cast<std::size_t>(index - 1)]->GetBug(t);
}

}  // namespace Veltane
