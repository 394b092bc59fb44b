# Sourced by the scripts: installs the Debian packages that are missing.
# Runs apt-get only when something is missing, as root or through sudo, without questions.

korvane_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

KORVANE_BUILD_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev
    libturbojpeg0-dev libsqlite3-dev libxxhash-dev nettle-dev
    fonts-arphic-uming
    qt6-translations-l10n  # Qt's own dialogs in Chinese
    qt6-wayland            # opens natively on a Wayland desktop
)
KORVANE_TEST_PACKAGES=(
    libgtest-dev googletest
    liblnk-utils sqlite3 desktop-file-utils
    locales  # the zh_CN source that the menu entry tests compile with localedef
)
# scripts/dist and the test of the folder it makes: the plugins and translation it carries, and
# the tools that set the libraries' search paths and pack the archive.
KORVANE_DIST_PACKAGES=(
    qt6-wayland qt6-translations-l10n
    patchelf binutils xz-utils
)
# scripts/check-dist: a minimal Debian root, and an X server with a hand to drive the wizard
# and eyes to compare its pixels.
KORVANE_CHECK_DIST_PACKAGES=(
    debootstrap xvfb xdotool x11-apps imagemagick
)
KORVANE_FORMAT_PACKAGES=(
    clang-format git
)
