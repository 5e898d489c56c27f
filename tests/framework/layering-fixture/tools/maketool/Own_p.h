#pragma once
// A private header of the tool's own folder.
