#include "TovenmarkExperience/TovenmarkExperienceVersion.hpp"

extern "C" {
TVM_EXPORT const double TovenmarkExperienceVersionNumber = 1.0;
TVM_EXPORT const unsigned char TovenmarkExperienceVersionString[] =
    "@(#)PROGRAM:TovenmarkExperience  PROJECT:tvm-sdk-ios-1\n";
}
