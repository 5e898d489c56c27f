# Checking, fetching and placing the program's own updates: digests and
# signatures (OpenSSL's libcrypto), files made and moved safely, the
# progress controls and the system's name.
find_package(OpenSSL REQUIRED)
target_sources(veltane_framework PRIVATE
  Crypto.cpp Crypto.h
  SafeFiles.cpp SafeFiles.h
  ProgressBar.cpp ProgressBar.h
  SystemInformation.cpp SystemInformation.h
  URL.cpp URL.h
  AppcastUpdater.cpp AppcastUpdater.h)
target_link_libraries(veltane_framework PRIVATE OpenSSL::Crypto)
