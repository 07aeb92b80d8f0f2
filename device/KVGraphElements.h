#pragma once
// Curves of a probe's graph page (probe and Pellam programs): which curves a probe offers, their texts, and
// the element lists of the target's graph desktop (item k of the check
// list, curve k of the graph and element k of the main list are always the
// same curve).

#include "device/KVGraphDeclKVL.h"

#include <QString>
#include <vector>

class TKVTarget;
class TSensor;

// Default curves of a probe (InitGraphDefault): per recorded channel mode 0
// and the derived modes the channel can show, each with the registry
// default or the built-in one and visible; at most kMaxGraphCurves.
std::vector<TKVGraphElemKVL> GraphDefaultElements(TKVTarget &aTarget);
// The derived-mode curves the main list lacks, in the order they are added.
std::vector<TKVGraphElemKVL> MissingGraphElements(TKVTarget &aTarget, const TKVGraphDesktopKVL &aDesktop);
// Copies the init list's elements that name a recorded sensor of the target
// into the main list (at most kMaxGraphCurves), then clears the init list.
void MoveInitListToMainList(TKVTarget &aTarget, TKVGraphDesktopKVL &aDesktop);

QString GraphElementCaption(int aIndex, const TSensor *aSensor, uint8_t aModeID);
QString GraphElementAxisText(int aIndex, const TSensor *aSensor, uint8_t aUnitID, uint8_t aModeID);
QString GraphElementHint(int aIndex, const TSensor *aSensor, uint8_t aModeID);
