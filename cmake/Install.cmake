# `cmake --install <build> --prefix <dir>` lays out what a C++ host needs to take the SDK as any CMake
# library:
#   lib/libTovenmarkExperience.so, lib/libTovenmarkPlatform.so (the SDK finds the platform beside it)
#   lib/TovenmarkExperience.framework/Info.plist (the framework bundle's settings, read beside the platform)
#   include/TovenmarkExperience/*.hpp (the public API) and include/platform/<module>/*.hpp (the platform
#   a host drives: main loop, application, windows, controllers, bundles)
#   lib/cmake/TovenmarkExperience/ (the package: find_package(TovenmarkExperience) and the imported target
#   TovenmarkExperience::TovenmarkExperience, which brings the platform library and its include folder)
include(CMakePackageConfigHelpers)

set(TVM_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/TovenmarkExperience")
get_directory_property(TVM_PLATFORM_MODULES DIRECTORY "${PROJECT_SOURCE_DIR}/platform"
  DEFINITION TVM_PLATFORM_MODULES)
get_directory_property(TVM_FRAMEWORK_INFO_PLIST DIRECTORY "${PROJECT_SOURCE_DIR}/platform"
  DEFINITION TVM_FRAMEWORK_INFO_PLIST)

# The platform's Asio is compiled once inside libTovenmarkPlatform.so; a host that includes the platform
# headers must compile them with the same settings, so the settings travel with the package.
set_target_properties(tvm_boost PROPERTIES EXPORT_NAME AsioSettings)
# A build with sanitizers makes libraries that only load with their runtime: the package says so.
if(NOT TVM_SANITIZE STREQUAL "")
  target_link_options(TovenmarkPlatform INTERFACE "$<INSTALL_INTERFACE:-fsanitize=${TVM_SANITIZE}>")
endif()
# The SDK finds the platform library in its own folder wherever the prefix goes.
set_target_properties(TovenmarkExperience PROPERTIES INSTALL_RPATH "$ORIGIN")

# The library is exported as TovenmarkExperience::Library; the package configuration makes the target
# hosts link, TovenmarkExperience::TovenmarkExperience, which keeps it linked when nothing calls it.
set_target_properties(TovenmarkExperience PROPERTIES EXPORT_NAME Library)

install(TARGETS TovenmarkExperience TovenmarkPlatform tvm_boost
  EXPORT TovenmarkExperienceTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
install(FILES "${TVM_FRAMEWORK_INFO_PLIST}"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/TovenmarkExperience.framework" RENAME Info.plist)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/include/TovenmarkExperience"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" FILES_MATCHING PATTERN "*.hpp")
# The platform's test doubles (a scripted URL session, a scripted network path) serve this project's
# tests; a host's own tests bring their own.
foreach(module IN LISTS TVM_PLATFORM_MODULES)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/platform/${module}"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/platform" FILES_MATCHING PATTERN "*.hpp"
    PATTERN "FakeURLSession.hpp" EXCLUDE PATTERN "ScriptedPathSource.hpp" EXCLUDE)
endforeach()

install(EXPORT TovenmarkExperienceTargets
  NAMESPACE TovenmarkExperience::
  DESTINATION "${TVM_INSTALL_CMAKEDIR}")
configure_package_config_file(cmake/TovenmarkExperienceConfig.cmake.in
  "${PROJECT_BINARY_DIR}/TovenmarkExperienceConfig.cmake"
  INSTALL_DESTINATION "${TVM_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/TovenmarkExperienceConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/TovenmarkExperienceConfig.cmake"
  "${PROJECT_BINARY_DIR}/TovenmarkExperienceConfigVersion.cmake"
  DESTINATION "${TVM_INSTALL_CMAKEDIR}")
