#!/usr/bin/env bash
# Builds and runs image_search_bench (native Release build): our image
# search and OpenCV's matchTemplate on the same full-HD pictures. Installs
# Debian's OpenCV image-processing package first when it is missing.
#   bench/images/run-image-bench.sh [RUNS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
if [ ! -e /usr/include/opencv4/opencv2/imgproc.hpp ]; then
  apt-get install -y libopencv-imgproc-dev >/dev/null
fi
cd "$repo"
cmake --preset native >/dev/null
cmake --build --preset native --target image_search_bench >/dev/null
build/native/bin/image_search_bench "$@"
