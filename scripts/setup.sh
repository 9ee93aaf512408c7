#!/bin/sh
# Installs the Debian packages a task needs, and only those that are missing,
# then generates the locales it needs that are missing.
#
#   scripts/setup.sh PROFILE...   (profiles: the files in scripts/packages/)
#
# PROFILE.txt lists packages; PROFILE.locales, if there is one, lists locales
# such as fr_FR.UTF-8 (their sources come with Debian's `locales` package).
# As root it runs apt-get and localedef; as another user it prints the
# commands to run and fails, so nothing half-installs.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

wanted=""
for profile in "$@"; do
    list="$here/packages/$profile.txt"
    if [ ! -f "$list" ]; then
        echo "setup: no package list for '$profile'" >&2
        exit 2
    fi
    wanted="$wanted $(grep -v '^#' "$list" | tr '\n' ' ')"
done

missing=""
for package in $wanted; do
    case " $missing " in *" $package "*) continue ;; esac
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    if [ "$status" != "installed" ]; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup: missing packages; install them with:" >&2
        echo "  sudo apt-get install -y$missing" >&2
        exit 1
    fi
    echo "setup: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -q
    apt-get -o DPkg::Lock::Timeout=600 install -y -q $missing
fi

# Locales: `locale -a` lists fr_FR.UTF-8 as fr_FR.utf8 (the codeset lower
# case, letters and digits only).
for profile in "$@"; do
    list="$here/packages/$profile.locales"
    [ -f "$list" ] || continue
    for name in $(grep -v '^#' "$list"); do
        language=${name%%.*}
        codeset=${name#*.}
        listed="$language.$(printf '%s' "$codeset" | tr -cd 'A-Za-z0-9' | tr 'A-Z' 'a-z')"
        if locale -a | grep -qxF "$listed"; then
            continue
        fi
        if [ "$(id -u)" -ne 0 ]; then
            echo "setup: missing locale $name; generate it with:" >&2
            echo "  sudo localedef -i $language -f $codeset $name" >&2
            exit 1
        fi
        echo "setup: generating the locale $name"
        localedef -i "$language" -f "$codeset" "$name"
    done
done
