# The content tests, relative to tests/game/. They read the content where the
# build lays it out beside the executable, so the test binary waits for it.
list(APPEND GAME_TEST_SOURCES
  assets/ContentTest.cpp
)
# Through the game's own catalogues, once the game has every one of them.
if(TARGET veltane_game)
  get_target_property(_assets_game_sources veltane_game SOURCES)
  set(_assets_catalogues ON)
  foreach(needed content/Levels.cpp content/Weapons.cpp content/Powerups.cpp enemies/Bugs.cpp
                 screens/Screens.cpp play/HUD.cpp)
    if(NOT needed IN_LIST _assets_game_sources)
      set(_assets_catalogues OFF)
    endif()
  endforeach()
  if(_assets_catalogues)
    list(APPEND GAME_TEST_SOURCES assets/ContentCatalogueTest.cpp)
  endif()
endif()
set_property(SOURCE assets/ContentTest.cpp assets/ContentCatalogueTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VELTANE_BUILT_RESOURCES=\"${VELTANE_BUILT_RESOURCES}\""
  "VELTANE_CONTENT_MANIFEST=\"${VELTANE_CONTENT_MANIFEST}\"")

function(veltane_content_test_waits)
  if(TARGET test_game AND TARGET veltane_content)
    add_dependencies(test_game veltane_content)
  endif()
endfunction()
# The test binary is made after every list is read.
cmake_language(DEFER CALL veltane_content_test_waits)

# The synthesiser refuses a faulty description with a clear message, naming
# the line, and writes nothing; none of these may crash it or exhaust memory.
function(veltane_synth_fault name description expected)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/synth-faults)
  file(WRITE ${dir}/${name}.synth "${description}")
  add_test(NAME ContentSynthRefuses.${name}
    COMMAND ${CMAKE_COMMAND} -DSYNTH=$<TARGET_FILE:synth> -DIN=${dir}/${name}.synth -DOUT=${dir}/${name}.wav
            "-DEXPECTED=${expected}" -P ${CMAKE_CURRENT_SOURCE_DIR}/assets/SynthFault.cmake)
  set_tests_properties(ContentSynthRefuses.${name} PROPERTIES LABELS game)
endfunction()
if(TARGET synth)
  veltane_synth_fault(UnknownWave "tone wave=sqare\n" "UnknownWave.synth:1: unknown wave \"sqare\"")
  veltane_synth_fault(NoNumber "gain 0.5\ntone dur=0.2x\n" "NoNumber.synth:2: \"dur\" is no number: 0.2x")
  veltane_synth_fault(NegativeStart "tone at=-1 dur=0.1\n" "\"at\" is below 0")
  veltane_synth_fault(NoFrequency "noise dur=0.1\ntone freq=0\n" "NoFrequency.synth:2: \"freq\" must be above 0")
  veltane_synth_fault(ZeroTempo "tempo 0 4\n" "\"tempo\" must be above 0")
  veltane_synth_fault(ZeroRate "rate 0\n" "\"rate\" must be a whole number from 8000 to 96000")
  veltane_synth_fault(EndlessTone "tone dur=1e12\n" "the sound would run past 600 seconds")
  veltane_synth_fault(EndlessLength "length 1e9\n" "the sound would run past 600 seconds")
  veltane_synth_fault(BadNote "tempo 120 4\nvoice lead wave=sine\npart a\nlead: C4 X9\nsong a\n" "BadNote.synth:4: not a note: \"X9\"")
  veltane_synth_fault(MissingPart "tempo 120 4\nsong chorus\n\n" "MissingPart.synth:2: song names no part \"chorus\"")
  veltane_synth_fault(Silence "# nothing but a comment\n" "the description makes no sound")
endif()
