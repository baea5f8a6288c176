import { chunkLoader } from '../../shell/lazyScreen';

// The live player's chunk: the route draws it, and the television tab fetches it ahead.
export const loadLiveScreen = chunkLoader(() => import('./LiveScreen'));
