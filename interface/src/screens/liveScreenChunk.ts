import { chunkLoader } from '../shell/lazyScreen';

// The live player's chunk: its route draws it, and the television tab fetches it ahead. Kept out
// of the player's folder so that the start page, which holds the route table, holds no part of it.
export const loadLiveScreen = chunkLoader(() => import('./tv/LiveScreen'));
