#!/bin/sh
# Installs the Debian packages a task needs, and only those that are missing.
#
#   scripts/setup.sh PROFILE...   (profiles: the files in scripts/packages/)
#
# As root it runs apt-get; as another user it prints the one command to run
# and fails, so nothing half-installs.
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

if [ -z "$missing" ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages; install them with:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    exit 1
fi

echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -q
apt-get -o DPkg::Lock::Timeout=600 install -y -q $missing
