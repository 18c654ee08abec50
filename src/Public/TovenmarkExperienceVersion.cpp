/*
 * Exports the framework's version number and version string with C linkage.
 */
#include "TovenmarkExperience/TovenmarkExperienceVersion.hpp"

extern "C" {
const double TovenmarkExperienceVersionNumber = 1.0;
const unsigned char TovenmarkExperienceVersionString[] =
    "@(#)PROGRAM:TovenmarkExperience  PROJECT:tvm-sdk-ios-1\n";
}
