# The content tests, relative to tests/game/. They read the content where the
# build lays it out beside the executable, so the test binary waits for it.
list(APPEND GAME_TEST_SOURCES
  assets/ContentTest.cpp
)
# Through the game's own catalogues, once the game has every one of them.
if(TARGET veltane_game)
  get_target_property(_assets_game_sources veltane_game SOURCES)
  set(_assets_catalogues ON)
  foreach(needed combat/Levels.cpp combat/Weapons.cpp combat/Powerups.cpp enemies/Bugs.cpp
                 play/Screens.cpp play/HUD.cpp)
    if(NOT needed IN_LIST _assets_game_sources)
      set(_assets_catalogues OFF)
    endif()
  endforeach()
  if(_assets_catalogues)
    list(APPEND GAME_TEST_SOURCES assets/ContentCatalogueTest.cpp assets/ShippedLevelsTest.cpp)
  endif()
endif()
set_property(SOURCE assets/ContentTest.cpp assets/ContentCatalogueTest.cpp assets/ShippedLevelsTest.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "VELTANE_BUILT_RESOURCES=\"${VELTANE_BUILT_RESOURCES}\""
  "VELTANE_CONTENT_MANIFEST=\"${VELTANE_CONTENT_MANIFEST}\"")

function(veltane_content_test_waits)
  if(TARGET test_game AND TARGET veltane_content)
    add_dependencies(test_game veltane_content)
  endif()
endfunction()
# The test binary is made after every list is read.
cmake_language(DEFER CALL veltane_content_test_waits)

# The content tools refuse faulty sources with a clear message, naming the
# file (and for the synthesiser the line), and write nothing; none of these
# may crash them or exhaust memory.
function(veltane_tool_fault test tool out expected)
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${tool}> "-DARGS=${ARGN}" -DOUT=${out}
            "-DEXPECTED=${expected}" -P ${CMAKE_CURRENT_SOURCE_DIR}/assets/ToolFault.cmake)
  set_tests_properties(${test} PROPERTIES LABELS game)
endfunction()
function(veltane_synth_fault name description expected)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/synth-faults)
  file(WRITE ${dir}/${name}.synth "${description}")
  veltane_tool_fault(ContentSynthRefuses.${name} synth ${dir}/${name}.wav "${expected}"
                     ${dir}/${name}.synth ${dir}/${name}.wav)
endfunction()
function(veltane_svgrender_fault name source expected)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/svgrender-faults)
  file(WRITE ${dir}/${name}.svg "${source}")
  veltane_tool_fault(ContentSvgrenderRefuses.${name} svgrender ${dir}/${name}.png "${expected}"
                     render ${dir}/${name}.svg ${dir}/${name}.png ${ARGN})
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
if(TARGET svgrender)
  set(_svg "<svg xmlns=\"http://www.w3.org/2000/svg\"")
  veltane_svgrender_fault(Malformed "${_svg} width=\"10\" height=\"10\"><rect" "cannot read")
  veltane_svgrender_fault(NoSize "${_svg} width=\"0\" height=\"0\"/>" "has no size")
  veltane_svgrender_fault(Huge "${_svg} width=\"200000\" height=\"600\"/>" "is 200000 x 600, larger than 4096 on a side")
  veltane_svgrender_fault(BadSize "${_svg} width=\"10\" height=\"10\"/>" "the size -5 x 10 is not two whole numbers above 0"
                          -5 10)
endif()
