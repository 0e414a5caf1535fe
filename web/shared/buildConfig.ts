// Written by CMake (cmake/buildConfig.ts.in) from the same values as the
// native side's lib/build_config.h; change them in the CMake cache, not here.
export const APP_VERSION = "0.1.0";
export const UPDATE_HOST = "nilora.app";
export const FEEDBACK_ADDRESS = "feedback@nilora.app";
