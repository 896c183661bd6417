#!/bin/sh
# Stands in for the specimen calculator until it is built.
echo "change: the specimen calculator is not part of this build"
