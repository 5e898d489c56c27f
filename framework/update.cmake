# Checking, fetching and placing the program's own updates: digests and
# signatures (OpenSSL's libcrypto), files made and moved safely, the
# progress controls, the system's name and the desktop's file manager.
find_package(OpenSSL REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS DBus)
target_sources(veltane_framework PRIVATE
  Crypto.cpp Crypto.h
  SafeFiles.cpp SafeFiles.h
  ProgressBar.cpp ProgressBar.h
  SystemInformation.cpp SystemInformation.h
  FileManager.cpp FileManager.h
  URL.cpp URL.h
  AppcastUpdater.cpp AppcastUpdater.h)
target_link_libraries(veltane_framework PRIVATE OpenSSL::Crypto Qt6::DBus)
