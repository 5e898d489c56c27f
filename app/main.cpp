#include "framework/Application.h"
#include "framework/Window.h"

int main(int argc, char** argv) {
  fw::Application app(argc, argv);
  fw::Window window;
  window.SetTitle("Veltane");
  window.SetSize(800, 600);
  window.SetBackgroundColor(fw::Color::RGB(0, 0, 0));
  window.Closed = [&app] { app.Quit(0); };
  app.Open = [&window] { window.Show(); };
  return app.Run();
}
