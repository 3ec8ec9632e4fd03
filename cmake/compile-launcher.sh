#!/bin/sh
# Runs one compile with the paths below the source and build folders made
# relative to the build folder, then through ccache when it is given.
#
#   compile-launcher.sh <source> <build> <build's real path> <source from build> [<ccache>] -- <compiler> <args>
#
# The sanitizers keep each file's name as the compiler was handed it, and
# -ffile-prefix-map does not reach those names: relative names keep the
# folders out of what the build writes, with or without ccache.
src=$1 build=$2 real=$3 up=$4
shift 4
cache=
if [ "$1" != -- ]; then
    cache=$1
    shift
fi
shift

# From the working folder to the build folder; Ninja compiles in the build
# folder itself, Make in its subfolders. Elsewhere nothing is rewritten.
here=$(pwd -P)
back=
case $here in
    "$real") ;;
    "$real"/*)
        rest=${here#"$real"/}
        while [ -n "$rest" ]; do
            back="../$back"
            case $rest in
                */*) rest=${rest#*/} ;;
                *) rest= ;;
            esac
        done
        ;;
    *) src= build= ;;
esac

relative() {
    case $1 in
        "$build") path=${back:-.} ;;
        "$build"/*) path=$back${1#"$build"/} ;;
        "$src") path=$back$up ;;
        "$src"/*) path=$back$up/${1#"$src"/} ;;
        *) path=$1 ;;
    esac
}

if [ -n "$build" ]; then
    for arg do
        shift
        case $arg in
            -I/* | -iquote/* | -isystem/* | -idirafter/*)
                option=${arg%%/*}
                relative "/${arg#*/}"
                arg=$option$path
                ;;
            /*)
                relative "$arg"
                arg=$path
                ;;
        esac
        set -- "$@" "$arg"
    done
fi

if [ -n "$cache" ]; then
    # Precompiled headers need this sloppiness or ccache compiles them
    # uncached; the build writes each header (the precompiled ones
    # included) before the compiles that read it.
    CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime
    export CCACHE_SLOPPINESS
    exec "$cache" "$@"
fi
exec "$@"
