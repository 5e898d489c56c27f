# Every sound the build makes, relative to content/sounds.
set(VELTANE_SOUNDS
  interface/beep
)
