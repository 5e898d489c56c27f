# Sources of ui/ (controls), relative to ui/.
list(APPEND UI_SOURCES
)
