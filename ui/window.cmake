# Sources of ui/ (window), relative to ui/.
list(APPEND UI_SOURCES
)
