#pragma once
// Where the screens script puts a screen's buttons, read from the built
// resources, so that the tests click the buttons wherever the content puts
// them.

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <optional>
#include <string>
#include <vector>

struct ScriptButton {
  std::string action;
  int x = 0;
  int y = 0;
};

// The buttons of the screen of that name, in the script's order.
inline std::vector<ScriptButton> ScriptButtons(const std::string& screen) {
  QFile file(QString(VELTANE_TEST_RESOURCES) + "/scripts/screens.xml");
  std::vector<ScriptButton> buttons;
  if (!file.open(QIODevice::ReadOnly)) return buttons;
  QXmlStreamReader xml(&file);
  std::string name;
  std::vector<ScriptButton> current;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("screen")) {
      name.clear();
      current.clear();
    } else if (xml.isStartElement() && xml.name() == QLatin1String("name")) {
      name = xml.readElementText().trimmed().toStdString();
    } else if (xml.isStartElement() && xml.name() == QLatin1String("button")) {
      const auto a = xml.attributes();
      current.push_back({a.value("action").toString().toStdString(), a.value("x").toInt(), a.value("y").toInt()});
    } else if (xml.isEndElement() && xml.name() == QLatin1String("screen") && name == screen) {
      return current;
    }
  }
  return buttons;
}

// The button of that screen with that action.
inline std::optional<ScriptButton> ScriptButtonOf(const std::string& screen, const std::string& action) {
  for (const ScriptButton& b : ScriptButtons(screen))
    if (b.action == action) return b;
  return std::nullopt;
}
