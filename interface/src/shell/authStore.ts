import { create } from 'zustand';
import { me, type User } from '../client/auth';
import { tokenStore } from '../client/tokenStore';

export interface AuthState {
  user: User | null;
  // True once the start-up restore has finished, whatever its outcome; it never goes back.
  ready: boolean;
  setUser: (user: User | null) => void;
  bootstrap: () => Promise<void>;
}

export const useAuthStore = create<AuthState>()((set, get) => ({
  user: null,
  ready: false,
  setUser: (user) => set({ user }),
  bootstrap: async () => {
    try {
      const token = await tokenStore.get();
      if (token) {
        const user = await me();
        // A sign-in that finished while the restore ran wins.
        if (get().user === null) set({ user });
      }
    } catch {
      // The restore fails silently: a token that was refused or could not be checked is dropped and
      // the interface starts signed out. A sign-in made meanwhile stored a newer token, which stays.
      if (get().user === null) await tokenStore.clear().catch(() => undefined);
    } finally {
      set({ ready: true });
    }
  },
}));
